#pragma once

#include "builder.h"
#include "fieldaccess.h"
#include "fields.h"

#include <functional>
#include <string>
#include <vector>

// The text a configuration file holds for a field, as Open reads it before
// the chain rules run on it; for a choice, the text of its stored position.
using StoredValue = std::function<std::string(const Field&)>;

// What the dialer gets otherwise than the file holds it, once Open has read
// the file into `opened`: a number behind a gap in its chain and a text tied
// to an empty first number, which Open drops; an hour outside its list, which
// the builder reads as 00:00; a text with bytes above 127, which reach the
// dialer as bytes of the PC's code page; and texts that look like UTF-8. In
// the order of the catalogue, the texts' form last.
std::vector<Finding> misreadings(const FieldAccess& opened, const StoredValue& stored);

// Every refusal of the build, in the order the build meets them, then every
// misreading.
std::vector<Finding> checkConfiguration(const FieldAccess& opened, const StoredValue& stored);
