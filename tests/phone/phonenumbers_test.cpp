#include "phone/phonenumbers.h"

#include <gtest/gtest.h>

namespace {

using Kind = PhoneRegion::Reading::Kind;

// What a spreadsheet leaves of a number, and what it is read as.
TEST(PhoneRegion, DigitsAloneAreKeptRestoredOrRefused) {
    struct Case {
        const char* region;
        const char* digits;
        Kind kind;
        const char* number;
    };
    const Case cases[] = {
        {"SK", "421905000311", Kind::Restored, "+421905000311"}, // the "+" lost
        {"SK", "905000315", Kind::Restored, "0905000315"},       // the leading 0 lost
        {"SK", "4219101007919", Kind::Damaged, "4219101007919"}, // neither gives a number
        {"SK", "1", Kind::Damaged, "1"},                         // a position, not a number
        {"CZ", "602123456", Kind::AsItStands, "602123456"},      // dialled so in Czechia
        {"CZ", "420602123456", Kind::Restored, "+420602123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + c.digits);
        const PhoneRegion::Reading reading = PhoneRegion(c.region).readDigits(c.digits);
        EXPECT_EQ(reading.kind, c.kind);
        EXPECT_EQ(reading.number, c.number);
    }
}

TEST(PhoneRegion, PossibleNumbersAndKnownRegions) {
    const PhoneRegion slovakia("SK");
    EXPECT_TRUE(slovakia.isPossible("0905000311"));
    EXPECT_TRUE(slovakia.isPossible("+421905000311"));
    EXPECT_TRUE(slovakia.isPossible("+420602123456"));
    EXPECT_FALSE(slovakia.isPossible("12"));
    EXPECT_FALSE(slovakia.isPossible("+4219100000001234"));
    EXPECT_TRUE(PhoneRegion::isKnown("SK"));
    EXPECT_TRUE(PhoneRegion::isKnown("CZ"));
    EXPECT_FALSE(PhoneRegion::isKnown("XX"));
    EXPECT_FALSE(PhoneRegion::isKnown("sk"));
}

} // namespace
