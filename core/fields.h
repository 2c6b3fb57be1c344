#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The catalogue of every value the user sets for the dialer. A field's name is
// the name of its control, the name the image builder reads it by and its key
// in the configuration file.

enum class FieldKind { PhoneNumber, DtmfCode, SmsText, Choice, RelayTime, Polarity };

enum class FieldGroup { Input, StatusSms, Output, Link };

constexpr int PhoneNumberLimit = 14;
// The printable characters a phone number or DTMF code field admits: "+" and
// the digits.
constexpr bool isNumberCharacter(int code) {
    return code == '+' || (code >= '0' && code <= '9');
}
constexpr int DtmfCodeLimit = 14;
constexpr int SmsTextLimit = 127;
constexpr int RelayTimeChars = 3;
constexpr int RelayTimeMin = 0;
constexpr int RelayTimeMax = 255;

struct Field {
    std::string name; // canonical spelling
    FieldKind kind;
    FieldGroup group;
    int number;   // input or output 1 or 2; 0 for the status group and the port
    int position; // position in its chain or pair; 0 for a field that stands once
    int limit;    // characters that may be typed or pasted; 0 where none applies
    // The value at start, in the member that fits the kind.
    std::string startText;              // a phone number, DTMF code, SMS text or relay time
    int startPosition = -1;             // a choice: the selected item, -1 for none
    bool startFlag = false;             // a flag of a polarity pair
    std::span<const std::string> items; // item texts of a choice; empty for other kinds
    std::string_view place;             // what the captions around it call it, see visiblePlace
};

// Every field, grouped as the dialer's configuration is: input 1, input 2,
// status SMS, output 1, output 2, then the port.
const std::vector<Field>& fieldCatalogue();

// Lookup without regard to case; nullptr for a name that is no field.
const Field* findField(std::string_view name);

bool sameName(std::string_view a, std::string_view b);

// Where the window shows a field, in the words of the captions around it:
// "Input 1, SMS number 3", "Output 2, ringing position 17", "Status SMS,
// interval in days", "Output 1, relay time in seconds", "Input 2, polarity
// NC", "Port". No two fields share one.
std::string visiblePlace(const Field& field);

// Composes a field name: prefix, number (when not 0), "_" and position (when
// not 0). fieldName("editPOV", 2, 17) is "editPOV2_17"; fieldName("memoSMSNV",
// 2) is "memoSMSNV2"; fieldName("editTCZSSMS_", 0, 5) is "editTCZSSMS_5".
std::string fieldName(std::string_view prefix, int number, int position = 0);

// Family prefixes, as the names are built from them.
namespace prefix {
inline constexpr std::string_view SmsNumbers = "editTCV";
inline constexpr std::string_view SoundNumbers = "editPZS";
inline constexpr std::string_view StatusNumbers = "editTCZSSMS_";
inline constexpr std::string_view RingingNumbers = "editPOV";
inline constexpr std::string_view ActivationText = "memoSMSV";
inline constexpr std::string_view DeactivationText = "memoSMSNV";
inline constexpr std::string_view OutputOnText = "memoSMSZAP";
inline constexpr std::string_view OutputOffText = "memoSMSVYP";
inline constexpr std::string_view DtmfOn = "MemoDTMFZAP";
inline constexpr std::string_view DtmfOff = "MemoDTMFVYP";
inline constexpr std::string_view RelayTime = "SpinCASRELE";
inline constexpr std::string_view Polarity = "rbVST";
} // namespace prefix

inline constexpr std::string_view IntervalField = "comboTCZSSMS_IZ";
inline constexpr std::string_view HourField = "comboTCZSSMS_CZ";
inline constexpr std::string_view PortField = "comboPort";

// Polarity flags of input i: position 1 is NO, position 2 is NC.
constexpr int PolarityNO = 1;
constexpr int PolarityNC = 2;

// A group of phone numbers in which position n + 1 is usable only while
// position n holds text.
struct NumberChain {
    std::string_view prefix;
    int number;                         // 0 for the status chain
    int length;                         // 8 or 64
    std::vector<std::string> tiedTexts; // SMS texts emptied while position 1 is empty
    bool greysTiedTexts;                // whether the window greys them then

    std::string fieldName(int position) const;
};

// The seven chains: SMS numbers of inputs 1 and 2, sound-message numbers of
// inputs 1 and 2, status-SMS numbers, ringing numbers of outputs 1 and 2.
const std::vector<NumberChain>& numberChains();

const NumberChain& chain(std::string_view prefix, int number);

// The chain a field belongs to, or nullptr.
const NumberChain* chainOf(std::string_view fieldName);

// Item texts of the interval list ("0" to "180") and of the hour list ("00" to "23").
std::span<const std::string> intervalItems();
std::span<const std::string> hourItems();
