#include "builder.h"

#include "error.h"
#include "fields.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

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

std::string tooLongMessage(const std::string& name, std::size_t length, int limit) {
    return "Field " + name + " holds " + std::to_string(length) + " characters, more than the " +
           std::to_string(limit) + " the dialer can take";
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
               int limit) {
    ImageRecord& r = addressed(table, record);
    if (text.size() > static_cast<std::size_t>(limit)) {
        throw AppError(tooLongMessage(name, text.size(), limit));
    }
    r.kind = static_cast<std::int32_t>(text.size());
    r.data.assign(text);
    return r.kind >= 1;
}

// A group of phone numbers: `count` entries of prefix/number into the records
// from `firstRecord` on, counted into `counter`.
void storeNumbers(const FieldAccess& fields, ImageTable& table, std::string_view prefix, int number,
                  int count, int firstRecord, std::uint8_t& counter) {
    counter = 0;
    for (int n = 1; n <= count; ++n) {
        const std::string name = fieldName(prefix, number, n);
        if (storeText(table, firstRecord + n - 1, name, fields.text(name), PhoneNumberLimit)) {
            ++counter;
        }
    }
}

int relayTime(const FieldAccess& fields, int output) {
    const std::string name = fieldName(prefix::RelayTime, output);
    const std::string text = fields.text(name);
    const int seconds = decimalToInt(text);
    if (seconds < RelayTimeMin || seconds > RelayTimeMax) {
        throw AppError("Field " + name + " holds " + text + ", outside the range " +
                       std::to_string(RelayTimeMin) + " to " + std::to_string(RelayTimeMax) +
                       " seconds");
    }
    return seconds;
}

void storeMessage(const FieldAccess& fields, ImageTable& table, std::string_view prefix, int number,
                  int firstRecord) {
    const std::string name = fieldName(prefix, number);
    const std::string text = fields.text(name);
    if (text.size() > static_cast<std::size_t>(SmsTextLimit)) {
        throw AppError(tooLongMessage(name, text.size(), SmsTextLimit));
    }
    for (int chunk = 1; chunk <= 8; ++chunk) {
        ImageRecord& r = addressed(table, firstRecord + chunk - 1);
        if (chunk == 1) {
            r.data.assign(std::string_view(text).substr(0, 15));
            r.kind = text.empty() ? kindcode::EmptyMessage : static_cast<std::int32_t>(text.size());
        } else {
            const std::size_t start = 16 * (chunk - 1) - 1;
            r.data.assign(start < text.size() ? std::string_view(text).substr(start, 16)
                                              : std::string_view());
            r.kind = kindcode::RawBlock;
        }
    }
}

} // namespace

LocalTime systemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::string clockText(const LocalTime& time) {
    auto two = [](int value) {
        value %= 100;
        return std::string{char('0' + value / 10), char('0' + value % 10)};
    };
    return two(time.year) + "/" + two(time.month) + "/" + two(time.day) + "," + two(time.hour) +
           ":" + two(time.minute);
}

int decimalToInt(const std::string& text) {
    if (isDecimal(text)) {
        errno = 0;
        const long long value = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == 0 && value >= std::numeric_limits<int>::min() &&
            value <= std::numeric_limits<int>::max()) {
            return static_cast<int>(value);
        }
    }
    throw AppError(notAnIntegerMessage(text));
}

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
    return static_cast<int>(negative ? 0u - value : value);
}

ImageBuilder::ImageBuilder(Clock clock) : clock_(std::move(clock)) {}

void ImageBuilder::fill(const FieldAccess& fields, ImageTable& table) {
    // 1 and 2: the numbers of the inputs, voice messages first.
    storeNumbers(fields, table, prefix::SoundNumbers, 1, 8, 129, counts_.voice1);
    storeNumbers(fields, table, prefix::SoundNumbers, 2, 8, 137, counts_.voice2);
    storeNumbers(fields, table, prefix::SmsNumbers, 1, 8, 145, counts_.sms1);
    storeNumbers(fields, table, prefix::SmsNumbers, 2, 8, 153, counts_.sms2);
    // 3 and 4: ringing numbers of the outputs, then the status numbers.
    storeNumbers(fields, table, prefix::RingingNumbers, 1, 64, 1, counts_.output1);
    storeNumbers(fields, table, prefix::RingingNumbers, 2, 64, 65, counts_.output2);
    storeNumbers(fields, table, prefix::StatusNumbers, 0, 8, 161, counts_.status);

    // 5: DTMF codes, counted nowhere.
    const std::pair<std::string_view, int> codes[] = {
        {prefix::DtmfOn, 1}, {prefix::DtmfOff, 1}, {prefix::DtmfOn, 2}, {prefix::DtmfOff, 2}};
    int record = 169;
    for (const auto& [codePrefix, output] : codes) {
        const std::string name = fieldName(codePrefix, output);
        storeText(table, record++, name, fields.text(name), DtmfCodeLimit);
    }

    // 6: the counts record.
    ImageRecord& countsRecord = addressed(table, 173);
    countsRecord.data.length = ShortText::Capacity;
    const std::uint8_t countBytes[ShortText::Capacity] = {
        counts_.output1, counts_.output2, 0, 0, counts_.voice1, counts_.voice2, counts_.sms1,
        counts_.sms2,    counts_.status};
    for (int position = 1; position <= ShortText::Capacity; ++position) {
        countsRecord.data.at(position) = countBytes[position - 1];
    }
    countsRecord.kind = kindcode::RawBlock;

    // 7: the settings record, position by position; a conversion that fails
    // leaves the rest of it as the previous build wrote it.
    ImageRecord& settings = addressed(table, 174);
    settings.data.length = ShortText::Capacity;
    settings.data.at(1) = static_cast<std::uint8_t>(
        (fields.flag(fieldName(prefix::Polarity, 1, PolarityNC)) ? 1 : 0) +
        (fields.flag(fieldName(prefix::Polarity, 2, PolarityNC)) ? 2 : 0));
    settings.data.at(2) =
        static_cast<std::uint8_t>(decimalToInt(fields.choiceText(IntervalField)) & 0xFF);
    settings.data.at(3) =
        static_cast<std::uint8_t>(hexToInt(fields.choiceText(HourField).substr(0, 2)) & 0xFF);
    settings.data.at(4) = static_cast<std::uint8_t>(relayTime(fields, 1));
    settings.data.at(5) = static_cast<std::uint8_t>(relayTime(fields, 2));
    for (int position = 6; position <= 15; ++position) {
        settings.data.at(position) = 0;
    }
    settings.data.at(16) = static_cast<std::uint8_t>(
        0xFF - (fields.text(fieldName(prefix::DeactivationText, 1)).empty() ? 1 : 0) -
        (fields.text(fieldName(prefix::DeactivationText, 2)).empty() ? 2 : 0));
    for (int position = 17; position <= 20; ++position) {
        settings.data.at(position) = 0;
    }
    settings.kind = kindcode::RawBlock;

    // 8: the eight messages, eight chunks each.
    const std::string_view messages[] = {prefix::ActivationText, prefix::DeactivationText,
                                         prefix::OutputOnText, prefix::OutputOffText};
    int first = 175;
    for (std::string_view message : messages) {
        for (int number = 1; number <= 2; ++number) {
            storeMessage(fields, table, message, number, first);
            first += 8;
        }
    }

    // 9: the clock, from one reading of the time.
    ImageRecord& clock = addressed(table, 239);
    clock.data.assign(clockText(clock_()));
    clock.kind = kindcode::ClockText;
}
