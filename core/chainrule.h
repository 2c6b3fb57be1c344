#pragma once

#include "fieldaccess.h"
#include "fields.h"

#include <string_view>

// Brings a number chain into order after a change of one of its fields: each
// position above an empty one becomes unusable and empty, each position above a
// filled one usable. Emptying a field that held text is itself a change, so
// the rule runs again in full from inside the loop (through setText). Then the
// SMS texts tied to the chain's first position are emptied (and, for the
// inputs, greyed) while that position is empty, and ungreyed once it is filled.
void applyChainRule(FieldAccess& fields, const NumberChain& chain);

// Runs the rule of the chain that the named field belongs to; nothing for a
// field outside every chain.
void applyRulesAfterChange(FieldAccess& fields, std::string_view changedField);
