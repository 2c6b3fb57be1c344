#pragma once

#include "fieldaccess.h"
#include "image.h"

#include <functional>
#include <string>

struct LocalTime {
    int year;   // four digits
    int month;  // 1 to 12
    int day;    // 1 to 31
    int hour;   // 0 to 23
    int minute; // 0 to 59
};

using Clock = std::function<LocalTime()>;

LocalTime systemLocalTime();

// "24/03/03,09:05" for 09:05 on 3 March 2024.
std::string clockText(const LocalTime& time);

// Decimal text to integer; any other text raises "'%s' is not a valid integer value".
int decimalToInt(const std::string& text);
// A text read as hexadecimal ("$" before it unless it holds one); 0 when it is not a number.
int hexToInt(const std::string& text);

// Turns the fields into the 239 records of the image, in a fixed order of
// steps. A value that cannot be converted, or one beyond what the dialer can
// hold (possible only from a hand-edited file), stops the build with an
// AppError at the record being written: the records before it are new, the
// rest keep the previous build.
class ImageBuilder {
public:
    explicit ImageBuilder(Clock clock = systemLocalTime);

    void fill(const FieldAccess& fields, ImageTable& table);

private:
    Clock clock_;
};
