/*
 * Turns the configuration's fields into the records of the image table, and provides the number,
 * hex and clock text conversions this needs. One build() serves two uses: fill() stops with an
 * exception at the first refused field, while refusals() runs the same steps on a scratch table
 * and collects each refusal. The steps run in a fixed order, because the phone number steps leave
 * their counts in an array that the counts record is written from.
 */
#include "builder.h"

#include "error.h"
#include "fields.h"
#include "recordmap.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

namespace {

// Takes an optional sign and then at least one digit, nothing else: "-5" passes, while "", "+" and
// " 5" do not.
bool isDecimal(const std::string& text) {
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i == text.size()) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// Where the build's refusals go: a build stops at the first, with an
// AppError of its message; a check notes each one and goes on.
class Refusals {
public:
    explicit Refusals(std::vector<Finding>* noted = nullptr) : noted_(noted) {}

    // When noting, this returns to the caller, which must then carry on with a usable value; when
    // not, it never returns.
    void refuse(std::string_view name, std::string message, std::string cure) const {
        if (noted_ == nullptr) {
            throw AppError(message);
        }
        noted_->push_back(
            {Finding::Kind::Refused, findField(name), std::move(message), std::move(cure)});
    }

private:
    std::vector<Finding>* noted_;
};

void refuseIfTooLong(const Refusals& refusals, const std::string& name, std::size_t length,
                     int limit) {
    // When noting, an overlong text is still stored by the caller after this.
    if (length > static_cast<std::size_t>(limit)) {
        refusals.refuse(name,
                        "Field " + name + " holds " + std::to_string(length) +
                            " characters, more than the " + std::to_string(limit) +
                            " the dialer can take",
                        "shorten it to " + std::to_string(limit) + " characters");
    }
}

// Every record gets its block address before anything else is written to it.
ImageRecord& addressed(ImageTable& table, int record) {
    ImageRecord& r = table.at(record);
    r.setAddress(BlockAddressTable::at(record));
    return r;
}

// Stores a phone number or DTMF code into its record; true when it is filled in. The whole length
// goes into `kind`, at most 20 characters into `data`.
bool storeText(ImageTable& table, int record, const std::string& name, const std::string& text,
               int limit, const Refusals& refusals) {
    ImageRecord& r = addressed(table, record);
    refuseIfTooLong(refusals, name, text.size(), limit);
    r.kind = static_cast<std::int32_t>(text.size());
    r.data.assign(text);
    return r.kind >= 1;
}

using CountBytes = std::array<std::uint8_t, CountsRecordLength>;

// A group of phone numbers into its records, counted into its position of
// the counts record.
void storeNumbers(const FieldAccess& fields, ImageTable& table, const RecordGroup& group,
                  CountBytes& counts, const Refusals& refusals) {
    // Count positions start at 1 and the array at 0. The reference ties the loop below to this
    // group's own byte.
    std::uint8_t& counter = counts[group.countPosition - 1];
    counter = 0;
    for (int entry = 1; entry <= group.records; ++entry) {
        const std::string name = fieldName(group.prefix, group.number, entry);
        if (storeText(table, group.record(entry), name, fields.text(name), PhoneNumberLimit,
                      refusals)) {
            // Counts the filled entries, not the last one used: with entries 1 and 3 filled and 2
            // empty the count is 2.
            ++counter;
        }
    }
}

void storeCode(const FieldAccess& fields, ImageTable& table, const RecordGroup& group,
               const Refusals& refusals) {
    const std::string name = fieldName(group.prefix, group.number);
    storeText(table, group.first, name, fields.text(name), DtmfCodeLimit, refusals);
}

void storeCounts(ImageTable& table, const RecordGroup& group, const CountBytes& counts) {
    ImageRecord& r = addressed(table, group.first);
    r.data.length = CountsRecordLength;
    for (int position = 1; position <= CountsRecordLength; ++position) {
        r.data.at(position) = counts[position - 1];
    }
    r.kind = kindcode::RawBlock;
}

// A decimal value of a field, or 0 once refused.
int decimalOf(const std::string& name, const std::string& text, const Refusals& refusals,
              const std::string& cure) {
    const std::optional<int> value = decimalValue(text);
    if (!value) {
        refusals.refuse(name, notAnIntegerMessage(text), cure);
    }
    // The 0 is reached only when noting, since otherwise refuse() has thrown.
    return value.value_or(0);
}

int relayTime(const FieldAccess& fields, int output, const Refusals& refusals) {
    const std::string name = fieldName(prefix::RelayTime, output);
    const std::string text = fields.text(name);
    const std::string cure =
        "give " + std::to_string(RelayTimeMin) + " to " + std::to_string(RelayTimeMax) + " seconds";
    const int seconds = decimalOf(name, text, refusals, cure);
    // The bounds themselves are allowed. The check comes before the caller narrows the value to a
    // byte.
    if (seconds < RelayTimeMin || seconds > RelayTimeMax) {
        refusals.refuse(name,
                        "Field " + name + " holds " + text + ", outside the range " +
                            std::to_string(RelayTimeMin) + " to " + std::to_string(RelayTimeMax) +
                            " seconds",
                        cure);
        return 0;
    }
    return seconds;
}

int intervalDays(const FieldAccess& fields, const Refusals& refusals) {
    return decimalOf(std::string(IntervalField), fields.choiceText(IntervalField), refusals,
                     "store a position from 0 to " + std::to_string(intervalItems().size() - 1) +
                         " of the list, for " + intervalItems().front() + " to " +
                         intervalItems().back() + " days");
}

// Position by position; a conversion that fails leaves the rest of the
// record as the previous build wrote it.
void storeSettings(const FieldAccess& fields, ImageTable& table, const RecordGroup& group,
                   const Refusals& refusals) {
    ImageRecord& r = addressed(table, group.first);
    r.data.length = SettingsRecordLength;
    // Bit 0 stands for output 1 and bit 1 for output 2, set when the output's NC field is on: both
    // on gives 3, only the second gives 2.
    r.data.at(settingspos::PolarityBits) = static_cast<std::uint8_t>(
        (fields.flag(fieldName(prefix::Polarity, 1, PolarityNC)) ? 1 : 0) +
        (fields.flag(fieldName(prefix::Polarity, 2, PolarityNC)) ? 2 : 0));
    r.data.at(settingspos::IntervalDays) =
        static_cast<std::uint8_t>(intervalDays(fields, refusals) & 0xFF);
    // Reading the two decimal digits as hex packs one digit into each half of the byte: "17" is
    // stored as 0x17, which is 23 as a plain number.
    r.data.at(settingspos::HourBcd) =
        static_cast<std::uint8_t>(hexToInt(fields.choiceText(HourField).substr(0, 2)) & 0xFF);
    for (int output = 1; output <= 2; ++output) {
        r.data.at(settingspos::RelayTime1 + output - 1) =
            static_cast<std::uint8_t>(relayTime(fields, output, refusals));
    }
    // Clears the positions behind the two relay times, so that nothing from an earlier build stays
    // in a reused table.
    for (int position = settingspos::RelayTime1 + 2; position <= SettingsRecordLength; ++position) {
        r.data.at(position) = 0;
    }
    // Starts from all bits set and clears bit 0 or bit 1 for an empty deactivation text: both
    // present gives 0xFF, only the second empty 0xFD, both empty 0xFC.
    r.data.at(settingspos::DeactivationTextFlags) = static_cast<std::uint8_t>(
        0xFF - (fields.text(fieldName(prefix::DeactivationText, 1)).empty() ? 1 : 0) -
        (fields.text(fieldName(prefix::DeactivationText, 2)).empty() ? 2 : 0));
    r.kind = kindcode::RawBlock;
}

// The whole length goes into chunk 1's kind; chunk 1 carries characters 1
// to 15, chunk k from 2 on characters 16 (k - 1) to 16 (k - 1) + 15.
void storeMessage(const FieldAccess& fields, ImageTable& table, const RecordGroup& group,
                  const Refusals& refusals) {
    const std::string name = fieldName(group.prefix, group.number);
    const std::string text = fields.text(name);
    refuseIfTooLong(refusals, name, text.size(), SmsTextLimit);
    for (int chunk = 1; chunk <= group.records; ++chunk) {
        // Chunks past the end of the text are written too, as empty data, so a shorter message
        // leaves no tail of a longer one in the table.
        ImageRecord& r = addressed(table, group.record(chunk));
        if (chunk == 1) {
            r.data.assign(std::string_view(text).substr(0, FirstChunkChars));
            r.kind = text.empty() ? kindcode::EmptyMessage : static_cast<std::int32_t>(text.size());
        } else {
            // The offset counts from 0 and is one less than a multiple of 16, as chunk 1 holds
            // only 15 characters. A text of 40 characters gives chunk 2 offset 15 with 16
            // characters, chunk 3 offset 31 with the last 9, and chunk 4 offset 47, past the end.
            // The test below is needed because substr throws when the start lies beyond the text.
            const std::size_t start = ChunkChars * (chunk - 1) - 1;
            r.data.assign(start < text.size() ? std::string_view(text).substr(start, ChunkChars)
                                              : std::string_view());
            r.kind = kindcode::RawBlock;
        }
    }
}

// From one reading of the time.
void storeClock(ImageTable& table, const RecordGroup& group, const Clock& clock) {
    ImageRecord& r = addressed(table, group.first);
    r.data.assign(clockText(clock()));
    r.kind = kindcode::ClockText;
}

// The layout picks how a group is stored, while the family, in the build steps, picks when. Only
// the phone number and counts layouts touch the shared counts.
void storeGroup(const FieldAccess& fields, ImageTable& table, const RecordGroup& group,
                CountBytes& counts, const Clock& clock, const Refusals& refusals) {
    switch (group.layout) {
    case RecordLayout::PhoneNumbers:
        storeNumbers(fields, table, group, counts, refusals);
        break;
    case RecordLayout::DtmfCode:
        storeCode(fields, table, group, refusals);
        break;
    case RecordLayout::Counts:
        storeCounts(table, group, counts);
        break;
    case RecordLayout::Settings:
        storeSettings(fields, table, group, refusals);
        break;
    case RecordLayout::Message:
        storeMessage(fields, table, group, refusals);
        break;
    case RecordLayout::Clock:
        storeClock(table, group, clock);
        break;
    }
}

// The builder's steps in the order it runs them; within a step the groups go
// in record order.
using F = RecordFamily;
// The counts step must stay behind the four number steps, or the record would carry zeros. The
// order also decides which refusal a stopping build raises, and the order in which a check lists
// them.
const std::vector<std::vector<RecordFamily>> BuildSteps = {
    {F::SoundNumbers},
    {F::SmsNumbers},
    {F::RingingNumbers},
    {F::StatusNumbers},
    {F::DtmfOn, F::DtmfOff},
    {F::Counts},
    {F::Settings},
    {F::ActivationText, F::DeactivationText, F::OutputOnText, F::OutputOffText},
    {F::Clock},
};

void build(const FieldAccess& fields, ImageTable& table, const Clock& clock,
           const Refusals& refusals) {
    // Begins at zero for each build, so no count carries over from one to the next.
    CountBytes counts{};
    for (const std::vector<RecordFamily>& step : BuildSteps) {
        for (const RecordGroup& group : recordmap::Groups) {
            if (std::ranges::find(step, group.family) != step.end()) {
                storeGroup(fields, table, group, counts, clock, refusals);
            }
        }
    }
}

} // namespace

std::string Finding::text() const {
    std::string out;
    // A finding without a known field has no place to name and starts straight with its message.
    if (field != nullptr) {
        out = visiblePlace(*field) + " (" + field->name + "): ";
    }
    if (kind == Kind::Misread) {
        out += "warning: ";
    }
    return shownMessage(out + message + "; " + cure);
}

LocalTime systemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// Gives two digits to each part, the year losing its century: 7 March 2024, 9:05 becomes
// "24/03/07,09:05".
std::string clockText(const LocalTime& time) {
    auto two = [](int value) {
        value %= 100;
        return std::string{char('0' + value / 10), char('0' + value % 10)};
    };
    return two(time.year) + "/" + two(time.month) + "/" + two(time.day) + "," + two(time.hour) +
           ":" + two(time.minute);
}

std::optional<int> decimalValue(const std::string& text) {
    // The form is checked first because strtoll would skip leading blanks and stop quietly at
    // trailing characters.
    if (isDecimal(text)) {
        // strtoll reports overflow through errno but never clears it, so an old error would
        // otherwise reject a good number. The range test then catches what fits a long long but
        // not an int, such as 2147483648.
        errno = 0;
        const long long value = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == 0 && value >= std::numeric_limits<int>::min() &&
            value <= std::numeric_limits<int>::max()) {
            return static_cast<int>(value);
        }
    }
    return std::nullopt;
}

int decimalToInt(const std::string& text) {
    if (const std::optional<int> value = decimalValue(text)) {
        return *value;
    }
    throw AppError(notAnIntegerMessage(text));
}

// Reads hex with or without a "$", which is put in front when the text holds none. A sign is
// accepted only before the "$": "-$10" gives -16, but "-10" becomes "$-10" and gives 0. Any text
// that does not read fully as hex, or needs more than 32 bits, also gives 0, so a caller cannot
// tell a bad text from a real zero.
int hexToInt(const std::string& text) {
    const std::string number = text.find('$') == std::string::npos ? "$" + text : text;
    const bool negative = number.starts_with('-');
    std::string_view digits(number);
    if (negative || digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    if (!digits.starts_with('$') || digits.size() < 2) {
        return 0;
    }
    digits.remove_prefix(1);
    std::uint32_t value = 0;
    const char* last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, value, 16);
    if (error != std::errc() || end != last) {
        return 0;
    }
    // Negating while unsigned wraps instead of overflowing, and the cast keeps the 32 bits:
    // "$FFFFFFFF" comes out as -1.
    return static_cast<int>(negative ? 0u - value : value);
}

ImageBuilder::ImageBuilder(Clock clock) : clock_(std::move(clock)) {}

// A refusal throws midway, leaving the records stored so far in the caller's table; it must not be
// sent as a complete image then.
void ImageBuilder::fill(const FieldAccess& fields, ImageTable& table) {
    build(fields, table, clock_, Refusals());
}

// Rewrites only the clock record, so an image already built can get a fresh time without its
// fields being read again.
void stampClock(ImageTable& table, const Clock& clock) {
    for (const RecordGroup& group : recordmap::Groups) {
        if (group.layout == RecordLayout::Clock) {
            storeClock(table, group, clock);
        }
    }
}

// Runs the full build so that a check applies the same rules as fill(); the records land in a
// scratch table that is dropped. An empty list means no field was refused.
std::vector<Finding> ImageBuilder::refusals(const FieldAccess& fields) const {
    std::vector<Finding> noted;
    ImageTable scratch;
    build(fields, scratch, clock_, Refusals(&noted));
    return noted;
}
