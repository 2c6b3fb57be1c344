#pragma once

#include "fieldaccess.h"
#include "image.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct Field;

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
// The same, with nothing for a text that is not a decimal integer.
std::optional<int> decimalValue(const std::string& text);
// A text read as hexadecimal ("$" before it unless it holds one); 0 when it is not a number.
int hexToInt(const std::string& text);

// What a field holds that the dialer would refuse or misread, and what to
// do about it.
struct Finding {
    enum class Kind { Refused, Misread };
    Kind kind = Kind::Refused;
    const Field* field = nullptr; // null for the configuration as a whole
    std::string message;          // for a refusal, the message the build stops with
    std::string cure;

    // "Output 1, relay time in seconds (SpinCASRELE1): '1x' is not a valid
    // integer value; give 0 to 255 seconds.", with "warning: " before the
    // message of a misread value.
    std::string text() const;
};

// Turns the fields into the 239 records of the image, in a fixed order of
// steps. A value that cannot be converted, or one beyond what the dialer can
// hold (possible only from a hand-edited file), stops the build with an
// AppError at the record being written: the records before it are new, the
// rest keep the previous build.
class ImageBuilder {
public:
    explicit ImageBuilder(Clock clock = systemLocalTime);

    void fill(const FieldAccess& fields, ImageTable& table);

    // Every value fill would refuse, in the order it meets them: the first
    // one's message is the one fill stops with. Empty when fill succeeds.
    std::vector<Finding> refusals(const FieldAccess& fields) const;

private:
    Clock clock_;
};

// Writes the clock record of a built image anew from `clock`, as a build at
// that time would, and nothing else: one image sent to several dialers, each
// with the time it is sent at.
void stampClock(ImageTable& table, const Clock& clock);
