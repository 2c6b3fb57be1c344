/*
 * Restores order in a number chain after an edit, reaching the positions above a cleared one
 * through setText, which runs the rule again.
 */
#include "chainrule.h"

void applyChainRule(FieldAccess& fields, const NumberChain& chain) {
    // Clearing position 1 of 1, 2, 3 empties 2; that write re-enters the rule, which empties 3.
    // Without the nested run, 3 would keep its text.
    for (int n = chain.length - 1; n >= 1; --n) {
        const std::string next = chain.fieldName(n + 1);
        if (!fields.text(chain.fieldName(n)).empty()) {
            fields.setUsable(next, true);
        } else {
            fields.setUsable(next, false);
            fields.setText(next, ""); // a change when it held text: the rule nests
        }
    }
    if (chain.tiedTexts.empty()) {
        return;
    }
    const bool firstFilled = !fields.text(chain.fieldName(1)).empty();
    for (const std::string& tied : chain.tiedTexts) {
        if (chain.greysTiedTexts) {
            fields.setGreyed(tied, !firstFilled);
        }
        if (!firstFilled) {
            fields.setText(tied, "");
        }
    }
}

void applyRulesAfterChange(FieldAccess& fields, std::string_view changedField) {
    if (const NumberChain* chain = chainOf(changedField)) {
        applyChainRule(fields, *chain);
    }
}
