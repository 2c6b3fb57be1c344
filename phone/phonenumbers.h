#pragma once

#include <string>
#include <utility>

// Phone numbers judged by the numbering plans libphonenumber knows, for the
// region numbers are written in (ISO 3166: "SK", "CZ"). Only a judgement: what
// a person typed is what the dialer gets, never a reformatted number.
class PhoneRegion {
public:
    explicit PhoneRegion(std::string region) : region_(std::move(region)) {}

    // Whether libphonenumber knows the region's numbering plan.
    static bool isKnown(const std::string& region);

    const std::string& region() const { return region_; }

    // Whether the number could be dialled at all: international with its "+",
    // else as the region dials it.
    bool isPossible(const std::string& number) const;

    // What a cell of digits alone (no "+", no leading 0) stands for, as a
    // spreadsheet leaves a number it took for a quantity.
    struct Reading {
        enum class Kind {
            AsItStands, // valid as the region dials it (a Czech national number)
            Restored,   // valid only with its "+" or its 0 put back: `number`
            Damaged,    // neither, or both: a guess would be a wrong number
        };
        Kind kind;
        std::string number;
    };
    Reading readDigits(const std::string& digits) const;

private:
    std::string region_;
};
