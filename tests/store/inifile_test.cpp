#include "store/inifile.h"

#include "tempfolder.h"

#include <gtest/gtest.h>

namespace {

constexpr std::size_t npos = std::string::npos;

// The lookup stops at the first section whose name matches in any capitals, so Late and last under
// [MAIN] stay out of reach, and key=outside belongs to no section. A value is trimmed first and
// then loses one matching pair of quotes: ""a"" gives "a", while a lone quote or a mixed pair
// stays.
TEST(IniRead, TakesTheFirstEntryTrimmedAndUnquoted) {
    const IniDocument ini("; notes before any section\r\n"
                          "key=outside\r\n"
                          "[Main]\r\n"
                          "Plain=text\r\n"
                          "  Padded  =   some text\t \r\n"
                          "Double=\"quoted text\"\r\n"
                          "Single=  'quoted'  \r\n"
                          "Inner=\" kept \"\r\n"
                          "Mixed=\"not a pair'\r\n"
                          "Lone=\"\r\n"
                          "Twice=\"\"a\"\"\r\n"
                          "Equals=a=b=c\r\n"
                          "Empty=\r\n"
                          "a line without an equals sign\r\n"
                          "Plain=second entry\r\n"
                          "unix=line end\n"
                          "[ other ]\r\n"
                          "Plain=other section\r\n"
                          "[MAIN]\r\n"
                          "Late=second occurrence\r\n"
                          "last=no line end");
    struct Case {
        // An absent key expects nullopt and Empty expects an empty string, so the two outcomes
        // must stay apart.
        std::string_view section, key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"Main", "Plain", "text"},
        {"main", "PLAIN", "text"},
        {"Main", "padded", "some text"},
        {"Main", "Double", "quoted text"},
        {"Main", "Single", "quoted"},
        {"Main", "Inner", " kept "},
        {"Main", "Mixed", "\"not a pair'"},
        {"Main", "Lone", "\""},
        {"Main", "Twice", "\"a\""},
        {"Main", "Equals", "a=b=c"},
        {"Main", "Empty", ""},
        {"Main", "Unix", "line end"},
        {"Main", "key", std::nullopt},
        {"Other", "plain", "other section"},
        {"Main", "Late", std::nullopt},
        {"Main", "last", std::nullopt},
        {"Other", "last", std::nullopt},
        {"Missing", "Plain", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.read(c.section, c.key), c.value) << c.section << " " << c.key;
    }
    EXPECT_EQ(ini.readText("Main", "absent", "fallback"), "fallback");
}

// Keys read and written in the order of their lines still find the first
// entry of a key that stands twice, whatever its capitals.
TEST(IniRead, KeysInTheOrderOfTheirLinesFindTheFirstEntry) {
    // A search that simply went on from the last hit would meet A=3 after b, yet the read of A has
    // to return 1. The key d stands only under the second [s], so it counts as absent.
    IniDocument ini("[S]\r\na=1\r\nb=2\r\nA=3\r\nc=4\r\n[s]\r\nd=5\r\n");
    const std::pair<std::string_view, std::optional<std::string>> reads[] = {
        {"a", "1"}, {"b", "2"}, {"A", "1"}, {"c", "4"}, {"d", std::nullopt}};
    for (const auto& [key, value] : reads) {
        EXPECT_EQ(ini.read("S", key), value) << key;
    }
    // The write to A follows the one to a and hits the same first line, which therefore ends as
    // a=new A with its own spelling of the key; A=3 stays.
    for (const std::string_view key : {"a", "b", "A", "c"}) {
        ini.writeText("S", key, "new " + std::string(key));
    }
    EXPECT_EQ(ini.bytes(), "[S]\r\na=new A\r\nb=new b\r\nA=3\r\nc=new c\r\n[s]\r\nd=5\r\n");
}

TEST(IniRead, ReturnsAtMost2047Characters) {
    // The change from a to b at 2000 shows where the cut falls: the 2047 characters returned are
    // 2000 of a and 47 of b.
    const std::string longValue = std::string(2000, 'a') + std::string(1000, 'b');
    const IniDocument ini("[S]\r\nk=" + longValue + "\r\n");
    EXPECT_EQ(ini.readText("S", "k", ""), longValue.substr(0, 2047));
}

TEST(IniRead, IndexAndFlagForms) {
    struct Case {
        std::string text;
        std::optional<int> index;
    };
    // A $, x or 0x prefix means hexadecimal: $1F is 1*16+15 = 31, and a minus may precede it.
    // $FFFFFFFF wraps to -1, while decimal 2147483648 is out of range and gives nothing. The
    // lowest int is spelled as a subtraction because 2147483648 does not fit an int before the
    // minus is applied.
    const Case cases[] = {
        {"12", 12},
        {"-3", -3},
        {"+7", 7},
        {"0", 0},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x0E", 14},
        {"0X0e", 14},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"99999999999", std::nullopt},
        {"true", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"1 2", std::nullopt},
        {"--1", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseIndex(c.text), c.index) << c.text;
        // The added blanks check that the value is trimmed before it is parsed; parseIndex above
        // gets the bare text.
        const IniDocument ini("[S]\r\nk= " + c.text + " \r\n");
        // No case holds -99, so that result can only be the fallback.
        EXPECT_EQ(ini.readIndex("S", "k", -99), c.index.value_or(-99)) << c.text;
        // Text that is no number gives the caller's default, so "true" reads as false when the
        // default is false. 0 is false and -3 is true under either default.
        EXPECT_EQ(ini.readFlag("S", "k", false), c.index.value_or(0) != 0) << c.text;
        EXPECT_EQ(ini.readFlag("S", "k", true), c.index.value_or(1) != 0) << c.text;
    }
    const IniDocument empty;
    EXPECT_EQ(empty.readIndex("S", "k", 5), 5);
    EXPECT_FALSE(empty.readFlag("S", "k", false));
}

TEST(IniWrite, ReplacesInPlaceAddsAtTheEndOfTheSectionAndKeepsEveryOtherLine) {
    const std::string before = "; hand-written notes\n"
                               "[First]\n"
                               "  KEY  =  old value\n"
                               "other=stays\t\n"
                               "\n"
                               "[Second]\r\n"
                               "x=1\r\n"
                               "; comment\r\n"
                               "\r\n"
                               "\r\n"
                               "[first]\r\n"
                               "key=second occurrence\r\n"
                               "[Last]\r\n"
                               "y=no line end";
    IniDocument ini(before);
    ini.writeText("FIRST", "Key", "new");
    ini.writeText("Second", "added", "a");
    ini.writeText("second", "index", IniDocument::indexText(-1));
    ini.writeText("Last", "z", "after");
    ini.writeText("New", "flag", IniDocument::flagText(true));
    ini.writeText("New", "flag", "0");
    EXPECT_EQ(ini.bytes(), "; hand-written notes\n"
                           "[First]\n"
                           "KEY=new\r\n"
                           "other=stays\t\n"
                           "\n"
                           "[Second]\r\n"
                           "x=1\r\n"
                           "; comment\r\n"
                           "added=a\r\n"
                           "index=-1\r\n"
                           "\r\n"
                           "\r\n"
                           "[first]\r\n"
                           "key=second occurrence\r\n"
                           "[Last]\r\n"
                           "y=no line end\r\n"
                           "z=after\r\n"
                           "[New]\r\n"
                           "flag=0\r\n");
}

TEST(IniWrite, EveryLayoutKeepsItsBytes) {
    struct Write {
        std::string_view section, key;
        std::string value;
    };
    struct Case {
        std::string before;
        std::vector<Write> writes;
        std::string after;
    };
    // A key is looked for only in the first section of its name: writing j to A adds j=2 there
    // although the second [A] holds j=1. A rewritten last line gains a line end, and a header such
    // as "  [ A ] trailing" still matches and keeps its bytes. Quoted text that would decode to a
    // line break is escaped, so "C:\new" is stored as ""C:\\new"".
    const Case cases[] = {
        {"[A]\r\nk=1", {{"B", "x", "2"}}, "[A]\r\nk=1\r\n[B]\r\nx=2\r\n"},
        {"; notes", {{"A", "k", "v"}}, "; notes\r\n[A]\r\nk=v\r\n"},
        {"[A]\r\nk=1", {{"A", "k", "2"}}, "[A]\r\nk=2\r\n"},
        {"[A]\r\n\r\n  \t\r\n[B]\r\n", {{"A", "k", "v"}}, "[A]\r\nk=v\r\n\r\n  \t\r\n[B]\r\n"},
        {"  [ A ] trailing\r\nk=1\r\n", {{"a", "k", "2"}}, "  [ A ] trailing\r\nk=2\r\n"},
        {"k=outside\r\n[A]\r\n", {{"A", "k", "v"}}, "k=outside\r\n[A]\r\nk=v\r\n"},
        {"[A]\r\nk=1\r\nk=2\r\n", {{"A", "k", "3"}}, "[A]\r\nk=3\r\nk=2\r\n"},
        {"[TCV]\r\nEDITtcv1_1 = +2\r\n",
         {{"TCV", "editTCV1_1", "+3"}},
         "[TCV]\r\nEDITtcv1_1=+3\r\n"},
        {"[A]\r\nk=1\r\n[B]\r\n[A]\r\nj=1\r\n",
         {{"A", "j", "2"}, {"B", "k", "3"}},
         "[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\n[A]\r\nj=1\r\n"},
        {"[A]\r\n", {{"A", "k", "1"}, {"A", "k", "2"}, {"A", "j", "3"}}, "[A]\r\nk=2\r\nj=3\r\n"},
        {"",
         {{"S", "plain", "a\\b"},
          {"S", "pair", "\"\""},
          {"S", "path", "\"C:\\new\""},
          {"S", "escape", "\"a\\rb\""},
          {"S", "nested", "\"\"a\\rb\"\""}},
         "[S]\r\nplain=a\\b\r\npair=\"\"\r\npath=\"\"C:\\\\new\"\"\r\n"
         "escape=\"\"a\\\\rb\"\"\r\nnested=\"\"\"a\\\\rb\"\"\"\r\n"},
    };
    for (const Case& c : cases) {
        IniDocument ini(c.before);
        for (const Write& write : c.writes) {
            ini.writeText(write.section, write.key, write.value);
        }
        EXPECT_EQ(ini.bytes(), c.after) << c.before;
        // The escaped texts come back whole; a text wholly in one pair of
        // quotes comes back without them.
        const IniDocument back(ini.bytes());
        for (const Write& write : c.writes) {
            // Other cases write a key twice, so an earlier value would not be found again. The
            // pair case is left out because "" loses its quotes and reads as an empty text.
            if (write.section == "S" && write.key != "pair") {
                EXPECT_EQ(back.read(write.section, write.key), write.value) << write.key;
            }
        }
    }
}

TEST(IniWrite, TheValueALineHoldsAlreadyLeavesTheLineAsItStands) {
    struct Case {
        std::string text;
        std::string key, value;
    };
    const std::string longValue(3000, 'a');
    // Equality is judged on what a read returns, so blanks, quotes, escapes and a missing line end
    // survive. The 3000-character value counts as equal to its shortened reading; writing that
    // back must not cut the line. In the case with a lone CR, the value of k stops at that CR.
    const Case cases[] = {
        {"[A]\r\n  Key \t=  v  \r\n", "key", "v"},
        {"[A]\r\nk = \"quoted\"\r\n", "K", "quoted"},
        {"[A]\r\nk='single'", "k", "single"},
        {"[A]\r\nk = \"1\\r\\n2\"", "k", "1\r\n2"},
        {"[A]\r\nk=", "k", ""},
        {"[A]\nk=1\rj=2", "k", "1"},
        {"[A]\r\nk=" + longValue + "\r\n", "k", longValue.substr(0, IniDocument::MaxValueChars)},
    };
    for (const Case& c : cases) {
        IniDocument ini(c.text);
        ini.writeText("a", c.key, c.value);
        EXPECT_EQ(ini.bytes(), c.text) << c.text.substr(0, 40);
        // The call on the moved document comes last because it may give up the buffer; ini is not
        // used afterwards.
        EXPECT_EQ(std::move(ini).bytes(), c.text) << c.text.substr(0, 40);
    }
    // Another value, or the same one at a later entry of the key, is written.
    IniDocument ini("[A]\r\nk = v \r\nk=w\r\nj = \"v\"");
    // The second k already holds w, but only the first entry is compared, and that one holds v.
    ini.writeText("A", "k", "w");
    // The line reads as v without quotes, which differs from the quoted text given here, so it is
    // rebuilt without its blanks and gains a line end.
    ini.writeText("A", "j", "\"v\"");
    EXPECT_EQ(ini.bytes(), "[A]\r\nk=w\r\nk=w\r\nj=\"v\"\r\n");
}

TEST(IniWrite, TheDocumentsOwnBufferGivesTheSameBytes) {
    const std::string text = "; notes\r\n[A]\r\nlong=" + std::string(40, 'a') +
                             "\r\nshort=b\r\n\r\n[B]\r\nx=1\r\n[A]\r\nlong=again\r\n[C]\r\nz=9";
    struct Write {
        std::string_view section, key;
        std::string value;
    };
    // The edits shrink, grow and do both, in and out of line order. Cutting long to one character
    // frees 39 bytes; the 60 characters for z then add 59 and its line end 2, so the result is 22
    // bytes longer than the text it started from.
    const std::vector<std::vector<Write>> edits = {
        {},
        {{"A", "long", "a"}},
        {{"A", "short", "bb"}, {"B", "y", "2"}},
        {{"A", "long", "a"}, {"B", "x", "12"}, {"C", "w", "3"}},
        {{"A", "long", "a"}, {"C", "z", std::string(60, 'z')}},
        {{"A", "short", std::string(60, 's')}, {"C", "z", ""}, {"B", "y", "2"}},
        {{"A", "long", ""}, {"B", "x", std::string(90, 'x')}, {"New", "k", "v"}},
        {{"New", "k", "v"}, {"C", "w", "3"}, {"A", "added", "4"}},
    };
    for (const auto& writes : edits) {
        IniDocument copied(text);
        IniDocument owned(text);
        for (const Write& write : writes) {
            copied.writeText(write.section, write.key, write.value);
            owned.writeText(write.section, write.key, write.value);
        }
        const std::string expected = copied.bytes();
        // Both documents had the same writes; only the way of asking for the bytes differs, so the
        // result must not.
        EXPECT_EQ(std::move(owned).bytes(), expected);
        // Parsing the result and asking for its bytes without a write must change nothing.
        EXPECT_EQ(IniDocument(expected).bytes(), expected);
    }
}

TEST(IniWrite, AnEmptyDocumentGrowsSectionBySection) {
    IniDocument ini;
    ini.writeText("A", "k1", "");
    ini.writeText("B", "k2", " padded ");
    // A already has B behind it, so k3 must be inserted before [B] rather than appended. The
    // blanks around padded are written as given, since blanks alone cause no quoting.
    ini.writeText("A", "k3", "x");
    EXPECT_EQ(ini.bytes(), "[A]\r\nk1=\r\nk3=x\r\n[B]\r\nk2= padded \r\n");
}

TEST(IniLineBreaks, TextsWithLineBreaksStayOnOneLineAndComeBackWhole) {
    // Written raw, the text with [TCV] inside would start a section of its own. The one that
    // already holds a typed \r\n checks that those characters stay apart from a real line break.
    const std::string texts[] = {
        "12\r\n34",
        "\r\n",
        "line\nonly LF and \\ backslash",
        "CR\ralone",
        "  blanks and \"quotes\"\r\n  kept  ",
        "x\r\n[TCV]\r\neditTCV1_1=999",
        "\\r\\n\r\n",
        "\"C:\\new\"", // typed with its quotes: no line break, yet it reads like one
        "\"\"C:\\new\"\"",
    };
    const auto keyOf = [](std::size_t i) { return std::string(1, 't').append(std::to_string(i)); };
    IniDocument ini;
    ini.writeText("S", "before", "b");
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        ini.writeText("S", keyOf(i), texts[i]);
    }
    ini.writeText("S", "after", "a");
    const std::string bytes = ini.bytes();
    // One line end each for [S], before and after, plus one for each of the nine texts, makes 12;
    // a raw break left in a value would raise the count.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2 + std::ssize(texts) + 1);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 2 + std::ssize(texts) + 1);
    EXPECT_NE(bytes.find("t0=\"12\\r\\n34\"\r\n"), std::string::npos);

    const IniDocument back(bytes);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(back.readText("S", keyOf(i), "?"), texts[i]) << i;
    }
    EXPECT_EQ(back.readText("S", "before", "?"), "b");
    EXPECT_EQ(back.readText("S", "after", "?"), "a");
    // The header inside the sixth text must have stayed part of its value.
    EXPECT_EQ(back.read("TCV", "editTCV1_1"), std::nullopt);
}

// In path, \n could be an escape but \t is none, so nothing is decoded. In slashes both
// backslashes stay, because decoding would give a\b, which never needed escaping. Without a
// closing double quote, or within single quotes, no escape is looked for.
TEST(IniLineBreaks, QuotedTextsWithoutTheEscapesReadAsUsual) {
    const IniDocument ini("[S]\r\n"
                          "path=\"C:\\new\\table\"\r\n"
                          "slashes=\"a\\\\b\"\r\n"
                          "open=\"\\r\r\n"
                          "single='a\\nb'\r\n");
    EXPECT_EQ(ini.readText("S", "path", ""), "C:\\new\\table");
    EXPECT_EQ(ini.readText("S", "slashes", ""), "a\\\\b");
    EXPECT_EQ(ini.readText("S", "open", ""), "\"\\r");
    EXPECT_EQ(ini.readText("S", "single", ""), "a\\nb");
}

// What reads as escaped, defined as the writer first did: decoding one level
// and asking again of what it decodes to.
namespace escaping {

// Removes one pair of double quotes and one level of escapes; nullopt means the value is not well
// formed as escaped text, whether or not it needed escaping.
std::optional<std::string> decoded(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::nullopt;
    }
    std::string out;
    // The bound stops before the closing quote, which is not part of the text.
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
        } else if (i + 2 < value.size() && std::string_view("\\rn").find(value[i + 1]) != npos) {
            // The condition is finished before either branch, so ++i has moved to the letter when
            // value[i] is read again, and the loop's own step then passes it.
            out += value[++i] == 'r' ? '\r' : value[i] == 'n' ? '\n' : '\\';
        } else {
            // One backslash without \, r or n after it rejects the whole value. The closing quote
            // does not count as its partner, so a backslash just before it ends here too.
            return std::nullopt;
        }
    }
    return out;
}

// Declared ahead because the two functions call each other. The recursion ends since each decoding
// drops at least the two quotes.
bool needsEscapes(std::string_view value);

// Decoding alone is not enough: "a\\b" decodes to a\b, which needs no escapes, so the value is
// taken as ordinary quoted text and gives nullopt.
std::optional<std::string> unescaped(std::string_view value) {
    std::optional<std::string> text = decoded(value);
    return text && needsEscapes(*text) ? text : std::nullopt;
}

// A text needs escapes if it holds a line break, or if it would itself be read as escaped and so
// come back changed.
bool needsEscapes(std::string_view value) {
    return value.find_first_of("\r\n") != npos || unescaped(value).has_value();
}

// Quotes inside stay as they are, because decoding removes only the outermost pair.
std::string escaped(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        out += c == '\\' ? "\\\\" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    }
    return out + '"';
}

} // namespace escaping

// Every short text over the characters that matter, and texts escaped many
// times over with each of their characters dropped or changed.
std::vector<std::string> escapingCases() {
    const std::string alphabet = "\"\\nr\n";
    std::vector<std::string> cases = {""};
    // Each round extends the texts of one length by each of the five characters; exchange then
    // moves the window to the texts just added. It stops once length 6 is reached, after
    // 1+5+25+125+625+3125+15625 = 19531 texts.
    for (std::size_t from = 0, to = 1; cases.back().size() < 6;
         from = std::exchange(to, cases.size())) {
        // Indexes are used because push_back may move the vector's storage and would invalidate
        // iterators.
        for (std::size_t i = from; i < to; ++i) {
            for (const char c : alphabet) {
                cases.push_back(cases[i] + c);
            }
        }
    }
    // The line feed grows to 4, 7, 11, 17, 27 and 45 characters over the six levels, as
    // backslashes double. The lone backslash is the contrast: it needs no escapes, so none of its
    // levels reads as escaped.
    for (const std::string base : {"\n", "a\\b\r", "\\"}) {
        std::string text = base;
        for (int level = 0; level < 6; ++level) {
            text = escaping::escaped(text);
            for (std::size_t at = 0; at < text.size(); ++at) {
                cases.push_back(std::string(text).erase(at, 1));
                for (const char c : alphabet) {
                    // Where the new character equals the old one, the intact escaped text joins
                    // the cases.
                    cases.push_back(std::string(text).replace(at, 1, 1, c));
                }
            }
        }
    }
    return cases;
}

TEST(IniLineBreaks, EscapedValuesAreTheWritersAtEveryDepth) {
    for (const std::string& text : escapingCases()) {
        IniDocument written;
        written.writeText("S", "k", text);
        const bool escape = escaping::needsEscapes(text);
        const std::string stored = escape ? escaping::escaped(text) : text;
        // Fatal on purpose in effect: the first mismatch ends the test instead of repeating over
        // thousands of cases.
        ASSERT_EQ(written.bytes(), "[S]\r\nk=" + stored + "\r\n") << testing::PrintToString(text);
        if (escape) {
            EXPECT_EQ(IniDocument(written.bytes()).read("S", "k"), text);
        }
        // A raw line feed would end the line early, so such texts cannot stand in a file as one
        // value.
        if (text.find('\n') == npos) {
            const IniDocument file("[S]\r\nk=" + text + "\r\n");
            std::string plain = text;
            if (plain.size() >= 2 && plain.front() == '"' && plain.back() == '"') {
                plain = plain.substr(1, plain.size() - 2);
            }
            // The escaped reading takes precedence; otherwise the value just loses one pair of
            // quotes. No case holds blanks, so trimming needs no part in the expectation.
            ASSERT_EQ(file.read("S", "k"), escaping::unescaped(text).value_or(plain))
                << testing::PrintToString(text);
        }
    }
}

// A text in UTF-16 LE after its mark.
std::string utf16(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (const char16_t unit : text) {
        // The low byte goes first: U+017D becomes 7D 01. Units are copied singly, so a lone
        // surrogate passes through.
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

TEST(IniForms, MarksAndLineEndsOfTheFileAreReadAndKept) {
    struct Case {
        std::string name, before, after;
    };
    // One write of each kind: a replaced line, a key added to a section and a new section.
    const auto writes = [](IniDocument& ini) {
        ini.writeText("TCV", "editTCV1_1", "+2");
        ini.writeText("TCV", "editTCV1_3", "+3");
        ini.writeText("New", "k", "v");
    };
    // Written lines follow the document: CR or LF where it is the only kind, CR LF where LF and CR
    // LF mix. Before a blank line ending in LF, a lone CR would merge with that LF and swallow the
    // blank line, so +2 ends in CR LF there. In UTF-16 the odd last byte becomes a full unit with
    // a zero high byte once lines are written.
    const Case cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF[TCV]\r\neditTCV1_1=+1\r\neditTCV1_2=x\r\n",
         "\xEF\xBB\xBF[TCV]\r\neditTCV1_1=+2\r\neditTCV1_2=x\r\neditTCV1_3=+3\r\n[New]\r\nk=v\r\n"},
        {"UTF-8 mark alone", "\xEF\xBB\xBF",
         "\xEF\xBB\xBF[TCV]\r\neditTCV1_1=+2\r\neditTCV1_3=+3\r\n[New]\r\nk=v\r\n"},
        {"CR line ends", "[TCV]\reditTCV1_1=+1\reditTCV1_2=x\r\r",
         "[TCV]\reditTCV1_1=+2\reditTCV1_2=x\reditTCV1_3=+3\r\r[New]\rk=v\r"},
        {"CR line ends, the last one missing", "[TCV]\reditTCV1_1=+1\reditTCV1_2=x",
         "[TCV]\reditTCV1_1=+2\reditTCV1_2=x\reditTCV1_3=+3\r[New]\rk=v\r"},
        {"CR line ends, then blank lines ending in LF", "[TCV]\reditTCV1_1=+1\n\neditTCV1_2=x\n\n",
         "[TCV]\reditTCV1_1=+2\r\n\neditTCV1_2=x\neditTCV1_3=+3\r\n\n[New]\rk=v\r"},
        {"LF line ends", "[TCV]\neditTCV1_1=+1\neditTCV1_2=x\n",
         "[TCV]\neditTCV1_1=+2\neditTCV1_2=x\neditTCV1_3=+3\n[New]\nk=v\n"},
        {"LF line ends, the last one missing", "[TCV]\neditTCV1_1=+1\neditTCV1_2=x",
         "[TCV]\neditTCV1_1=+2\neditTCV1_2=x\neditTCV1_3=+3\n[New]\nk=v\n"},
        {"LF and CR LF line ends", "[TCV]\neditTCV1_1=+1\r\neditTCV1_2=x\n",
         "[TCV]\neditTCV1_1=+2\r\neditTCV1_2=x\neditTCV1_3=+3\r\n[New]\r\nk=v\r\n"},
        {"UTF-16 LE",
         utf16(u"[TCV]\r\neditTCV1_1=+1\r\neditTCV1_2=x\r\n[Other]\r\nname=\u017Dlt\u00FD "
               u"k\u00F4\u0148 \U0001F600\r\n"),
         utf16(u"[TCV]\r\neditTCV1_1=+2\r\neditTCV1_2=x\r\neditTCV1_3=+3\r\n[Other]\r\n"
               u"name=\u017Dlt\u00FD k\u00F4\u0148 \U0001F600\r\n[New]\r\nk=v\r\n")},
        {"UTF-16 LE, a lone surrogate and an odd last byte",
         utf16(u"[TCV]\r\neditTCV1_1=+1\r\neditTCV1_2=x\r\nbad=\xD800") + "A",
         utf16(u"[TCV]\r\neditTCV1_1=+2\r\neditTCV1_2=x\r\nbad=\xD800"
               u"A\r\neditTCV1_3=+3\r\n"
               u"[New]\r\nk=v\r\n")},
    };
    for (const Case& c : cases) {
        IniDocument ini(c.before);
        // The document holding just a mark has no key to find; no other case name contains "alone"
        // as one word.
        if (c.name.find("alone") == std::string::npos) {
            EXPECT_EQ(ini.read("tcv", "EDITTCV1_2"), "x") << c.name;
        }
        // Checked before the writes: an untouched document returns its input, odd last byte
        // included.
        EXPECT_EQ(ini.bytes(), c.before) << c.name;
        writes(ini);
        EXPECT_EQ(ini.bytes(), c.after) << c.name;
        EXPECT_EQ(std::move(ini).bytes(), c.after) << c.name;
        EXPECT_EQ(IniDocument(c.after).read("New", "k"), "v") << c.name;
    }
}

TEST(IniForms, UnicodeTextReadsAsLatin1WithQuestionMarksForTheRest) {
    // U+00F4 and U+00FF fit in one byte and stay; U+0148 becomes one question mark, and so does
    // the emoji, although it takes two UTF-16 units.
    const std::string text = utf16(u"[S]\r\nk= K\u00F4\u0148 \U0001F600\u00FF\r\nsurrogate=\xDC00");
    IniDocument ini(text);
    EXPECT_EQ(ini.read("S", "k"), "K\xF4? ?\xFF");
    EXPECT_EQ(ini.read("S", "surrogate"), "?");
    // Writing back what was read keeps the characters behind the marks.
    ini.writeText("S", "k", "K\xF4? ?\xFF");
    ini.writeText("S", "surrogate", "?");
    EXPECT_EQ(ini.bytes(), text);
}

TEST(IniFileOnDisk, ReadsMissingAndUnreadableFilesAsEmptyAndWritesWhole) {
    // Declared first, so it is destroyed after the IniFile objects that use its paths.
    TempFolder folder;
    const IniFile missing(folder.file("none.kst"));
    EXPECT_EQ(missing.status(), FileContent::Status::Missing);
    EXPECT_EQ(missing.document().bytes(), "");

    std::filesystem::create_directory(folder.file("dir.kst"));
    IniFile directory(folder.file("dir.kst"));
    EXPECT_EQ(directory.status(), FileContent::Status::Unreadable);
    // The document can be edited although loading failed; the failure shows in the result of
    // close, and the directory stays in place.
    directory.document().writeText("S", "k", "v");
    EXPECT_FALSE(directory.close());
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("dir.kst")));

    writeBytes(folder.file("a.kst"), "[S]\r\nk=old\r\n");
    IniFile file(folder.file("a.kst"));
    EXPECT_EQ(file.status(), FileContent::Status::Read);
    file.document().writeText("S", "k", "new");
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readBytes(folder.file("a.kst")), "[S]\r\nk=new\r\n");
    // The exact listing shows that opening none.kst did not create it and that saving left no
    // helper file behind.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.kst", "dir.kst"}));
}

} // namespace
