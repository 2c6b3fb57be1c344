/*
 * Picks a code page from a locale name and turns text bytes of that page into UTF-8 fit to show.
 * userCodePage hands the first locale variable that is set to codePageOfLanguage, which looks at
 * the language part alone. shownText takes the bytes one at a time: characterOf finds the
 * character, and either an escape or appendUtf8 adds it to the result. Nothing is kept between
 * calls.
 */
#include "codepage.h"

#include "sendframe.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// The characters of the bytes 128 to 159 in code page 1252; from 160 on it
// is Latin-1. 0: a byte the code page leaves unassigned.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

// The characters of the bytes 128 to 255 in code page 1250.
constexpr std::array<char16_t, 128> Windows1250High = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr std::string_view CentralEuropean[] = {"sk", "cs", "pl", "hu", "sl", "hr", "ro"};

// The character of a byte; 0 for one the code page leaves unassigned.
char16_t characterOf(unsigned char byte, CodePage page) {
    if (byte < 0x80) {
        return byte;
    }
    if (page == CodePage::Windows1250) {
        return Windows1250High[byte - 0x80];
    }
    // The 1252 table has just 32 entries, so it serves 0x80 to 0x9F; from 0xA0 on the byte's value
    // is the character's own number.
    return byte < 0xA0 ? Windows1252High[byte - 0x80] : byte;
}

// Three bytes are enough for a char16_t that is not a surrogate, and the tables hold no
// surrogates: 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char16_t character) {
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | character >> 6);
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | character >> 12);
        out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

} // namespace

CodePage codePageOfLanguage(std::string_view locale) {
    // Cuts at the first separator, so "pl_PL@euro" gives "pl"; without one, find_first_of returns
    // npos and substr keeps the whole name.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    return std::ranges::find(CentralEuropean, language) != std::end(CentralEuropean)
               ? CodePage::Windows1250
               : CodePage::Windows1252;
}

CodePage userCodePage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty text counts as unset, and the search goes on to the next.
        if (value != nullptr && *value != '\0') {
            return codePageOfLanguage(value);
        }
    }
    return CodePage::Windows1252;
}

std::string shownText(std::string_view bytes, CodePage page) {
    std::string out;
    for (const char c : bytes) {
        // char may be signed; as unsigned, bytes from 0x80 up stay positive for the comparisons
        // and the table index.
        const auto byte = static_cast<unsigned char>(c);
        const char16_t character = characterOf(byte, page);
        // The two line break tests come before the general control test, which would otherwise
        // show them as hex escapes.
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7F || character == 0) {
            out += "\\x" + twoHexDigits(byte);
        } else {
            appendUtf8(out, character);
        }
    }
    return out;
}
