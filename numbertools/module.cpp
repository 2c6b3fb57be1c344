/*
 * Wraps the phone-number judgements and the workbook reader as plain functions in one constant
 * table.
 */
#include "numbertools.h"

#include "spreadsheet/workbookreader.h"

namespace {

bool regionKnown(const std::string& region) {
    return PhoneRegion::isKnown(region);
}

bool possible(const std::string& region, const std::string& number) {
    return PhoneRegion(region).isPossible(number);
}

PhoneRegion::Reading readDigits(const std::string& region, const std::string& digits) {
    return PhoneRegion(region).readDigits(digits);
}

const NumberTools Tools{regionKnown, possible, readDigits, workbookRows};

} // namespace

// C linkage keeps the name unmangled, so it must stay equal to the string in NumberToolsEntry.
extern "C" __attribute__((visibility("default"))) const NumberTools* tarvikNumberTools() {
    return &Tools;
}
