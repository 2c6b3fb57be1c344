/*
 * Judges phone numbers by parsing them with libphonenumber against a region and asking whether the
 * result is possible or valid. Bare digits are tried as the region dials them, then with a "+" and
 * with a "0" in front, and a prefix is put back only when exactly one of those two readings holds.
 */
#include "phonenumbers.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <set>

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

const PhoneNumberUtil& util() {
    return *PhoneNumberUtil::GetInstance();
}

std::string digitsOf(const std::string& text) {
    std::string digits;
    std::ranges::copy_if(text, std::back_inserter(digits),
                         [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

// Whether `written` is a valid number exactly as the region dials it: the
// national form has the same digits, so nothing was taken away from it.
bool validAsDialled(const std::string& written, const std::string& region) {
    PhoneNumber number;
    if (util().Parse(written, region, &number) != PhoneNumberUtil::NO_PARSING_ERROR ||
        !util().IsValidNumber(number)) {
        return false;
    }
    std::string national;
    // The national form may hold spaces, so digits alone are compared. In SK, 905123456 formats as
    // 0905 123 456, one digit more, and is refused here.
    util().Format(number, PhoneNumberUtil::NATIONAL, &national);
    return digitsOf(national) == written;
}

bool validInternational(const std::string& written) {
    PhoneNumber number;
    // "ZZ" is the library's unknown region: without a default country, only a number with its "+"
    // and country code parses.
    return util().Parse(written, "ZZ", &number) == PhoneNumberUtil::NO_PARSING_ERROR &&
           util().IsValidNumber(number);
}

} // namespace

bool PhoneRegion::isKnown(const std::string& region) {
    std::set<std::string> regions;
    util().GetSupportedRegions(&regions);
    return regions.contains(region);
}

bool PhoneRegion::isPossible(const std::string& number) const {
    PhoneNumber parsed;
    return util().Parse(number, region_, &parsed) == PhoneNumberUtil::NO_PARSING_ERROR &&
           util().IsPossibleNumber(parsed);
}

PhoneRegion::Reading PhoneRegion::readDigits(const std::string& digits) const {
    // Checked first, so digits valid as written stay unchanged even if a prefix would also make a
    // valid number.
    if (validAsDialled(digits, region_)) {
        return {Reading::Kind::AsItStands, digits};
    }
    const std::string international = "+" + digits;
    const std::string national = "0" + digits;
    const bool asInternational = validInternational(international);
    const bool asNational = validAsDialled(national, region_);
    if (asInternational != asNational) {
        return {Reading::Kind::Restored, asInternational ? international : national};
    }
    return {Reading::Kind::Damaged, digits};
}
