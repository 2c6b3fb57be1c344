/*
 * Checks how raw bytes become readable UTF-8 text and how the code page for reading them is
 * chosen. shownText maps bytes through one of two Windows code pages and escapes what has no
 * visible form there. codePageOfLanguage derives the page from a locale name, and userCodePage
 * finds that name in the environment.
 */
#include "core/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The bytes the two code pages read differently, the ones both read alike
// (where Latin-1 has invisible controls), and what is escaped in both.
TEST(ShownText, ReadsEachByteInItsCodePage) {
    struct Case {
        std::string bytes;
        std::string windows1252;
        std::string windows1250;
    };
    // Byte E8 is è in 1252 but č in 1250, while 83 is a letter in 1252 and escaped in 1250. The
    // string with a NUL byte is built with its length, 6, as it would otherwise end at the NUL.
    const Case cases[] = {
        {"Alarm 12:00", "Alarm 12:00", "Alarm 12:00"},
        {"\x80\x8A\x9A\x8E\x9E", "€ŠšŽž", "€ŠšŽž"},
        {"\xE8\xF8\xB9\xEC\xBE", "èø¹ì¾", "čřąěľ"},
        {"\x8D\x9D\xA5\xC6\xD5", "\\x8D\\x9D¥ÆÕ", "ŤťĄĆŐ"},
        {"\x83\x88\x98", "ƒˆ˜", "\\x83\\x88\\x98"},
        {"\x81\x90", "\\x81\\x90", "\\x81\\x90"},
        {std::string("a\r\n\t\0\x7F", 6), "a\\r\\n\\x09\\x00\\x7F", "a\\r\\n\\x09\\x00\\x7F"},
        {"\xA0\xFF", "\xC2\xA0ÿ", "\xC2\xA0˙"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownText(c.bytes, CodePage::Windows1252), c.windows1252) << c.bytes;
        EXPECT_EQ(shownText(c.bytes, CodePage::Windows1250), c.windows1250) << c.bytes;
    }
}

TEST(CodePageOfLanguage, CentralEuropeanLanguagesRead1250) {
    for (const char* locale : {"sk_SK.UTF-8", "cs_CZ.UTF-8", "pl_PL", "hu_HU.ISO-8859-2",
                               "sl_SI@euro", "hr_HR", "ro", "ro_MD.UTF-8"}) {
        EXPECT_EQ(codePageOfLanguage(locale), CodePage::Windows1250) << locale;
    }
    // The whole language code has to match: skr, csb and rom begin with sk, cs and ro but are
    // other languages.
    for (const char* locale : {"en_US.UTF-8", "de_AT", "C", "C.UTF-8", "POSIX", "", "sr_RS",
                               "skr_PK", "csb_PL", "rom"}) {
        EXPECT_EQ(codePageOfLanguage(locale), CodePage::Windows1252) << locale;
    }
}

// The language of messages decides: LC_ALL over LC_MESSAGES over LANG.
TEST(UserCodePage, TakesTheLocaleOfMessages) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        CodePage page;
    };
    const Case cases[] = {
        {"", "", "sk_SK.UTF-8", CodePage::Windows1250},
        {"", "en_GB.UTF-8", "sk_SK.UTF-8", CodePage::Windows1252},
        {"", "pl_PL.UTF-8", "en_US.UTF-8", CodePage::Windows1250},
        {"en_US.UTF-8", "cs_CZ.UTF-8", "cs_CZ.UTF-8", CodePage::Windows1252},
        {"hu_HU.UTF-8", "", "", CodePage::Windows1250},
        {"", "", "", CodePage::Windows1252},
    };
    const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const Case& c : cases) {
        const char* const values[] = {c.all, c.messages, c.lang};
        // Unused variables are set to an empty text rather than removed, which shows that an empty
        // one is passed over like a missing one.
        for (int i = 0; i < 3; ++i) {
            ::setenv(names[i], values[i], 1);
        }
        EXPECT_EQ(userCodePage(), c.page) << c.all << " " << c.messages << " " << c.lang;
    }
    for (const char* name : names) {
        ::unsetenv(name);
    }
}

} // namespace
