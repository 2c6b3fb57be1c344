#include "store/registryexport.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* Kestrin = "HKEY_LOCAL_MACHINE\\Software\\Kestrin";

TEST(RegistryValue, DecodesEachFormWithItsType) {
    struct Case {
        std::string data;
        RegistryType type;
        // When this is false, the loop leaves text and number unchecked; the type must be right
        // even then.
        bool readable;
        std::string text;
        std::uint32_t number;
    };
    using enum RegistryType;
    // Hex bytes are little-endian. hex(4) 03,01,00,00 gives 0x03 + 0x01 * 256 = 0x103 and needs
    // all four bytes. Strings are two-byte units: 25,00 41,00 25,00 gives %A% and 00,00 ends it,
    // while 00,01 is the unit 0x0100, which becomes a question mark. A lone byte such as hex(1):41
    // is half a unit and unreadable.
    const Case cases[] = {
        {"\"ttyS0\"", String, true, "ttyS0", 0},
        {"\"a\\\\b\\\"c\"", String, true, "a\\b\"c", 0},
        {"\"\"", String, true, "", 0},
        {"\"no end", String, false, "", 0},
        {"\"a\"b", String, false, "", 0},
        {"\"a\\b\"", String, false, "", 0}, // an escape the format has not
        {"dword:00000103", Dword, true, "", 0x103},
        {"dword:ffffffff", Dword, true, "", 0xFFFFFFFF},
        {"dword:", Dword, false, "", 0},
        {"dword:1x", Dword, false, "", 0},
        {"dword:100000000", Dword, false, "", 0},
        {"hex(4):03,01,00,00", Dword, true, "", 0x103},
        {"hex(4):03,01", Dword, false, "", 0},
        {"hex(2):25,00,41,00,25,00,00,00", ExpandString, true, "%A%", 0},
        {"hex(1):41,00,00,01,42,00", String, true, "A?B", 0}, // beyond one byte
        {"hex(1):41,00,00,00,42,00", String, true, "A", 0},   // up to the first zero
        {"hex(1):41", String, false, "", 0},
        {"hex(1):4g,00", String, false, "", 0},
        {"hex(1): 41 , 00 ,", String, true, "A", 0},
        {"hex:01,02", Other, false, "", 0},
        {"hex(7):41,00,00,00", Other, false, "", 0},
        {"hex(x):41", Other, false, "", 0},
        {"word", Other, false, "", 0},
    };
    for (const Case& c : cases) {
        const RegistryValue value = decodeValue(c.data);
        EXPECT_EQ(value.type, c.type) << c.data;
        EXPECT_EQ(value.readable, c.readable) << c.data;
        if (c.readable) {
            EXPECT_EQ(value.text, c.text) << c.data;
            EXPECT_EQ(value.number, c.number) << c.data;
        }
    }
}

TEST(RegistryValue, EncodedValuesReadBackAsWritten) {
    EXPECT_EQ(encodeString("ttyUSB0"), "\"ttyUSB0\"");
    EXPECT_EQ(encodeString("a\\\"b"), "\"a\\\\\\\"b\"");
    EXPECT_EQ(encodeString("a\nb"), "hex(1):61,00,0a,00,62,00,00,00");
    EXPECT_EQ(encodeDword(3), "dword:00000003");
    for (const std::string text :
         {"", "/dev/pts/3", "C:\\dir\\\"x\"", "tab\there", "\r\n", "\xE9\xFF", "\\"}) {
        const RegistryValue value = decodeValue(encodeString(text));
        EXPECT_TRUE(value.readable) << text;
        EXPECT_EQ(value.type, RegistryType::String) << text;
        EXPECT_EQ(value.text, text);
    }
    EXPECT_EQ(decodeValue(encodeDword(0x80000001)).number, 0x80000001u);
    EXPECT_EQ(encodeQword(0x0102030405060708), "hex(b):08,07,06,05,04,03,02,01");
    const RegistryValue wide = decodeValue(encodeQword(0xfedcba9876543210));
    EXPECT_TRUE(wide.readable);
    EXPECT_EQ(wide.type, RegistryType::Qword);
    EXPECT_EQ(wide.wideNumber, 0xfedcba9876543210u);
    EXPECT_FALSE(decodeValue("hex(b):01,02,03,04").readable);
}

TEST(RegistryDocument, OnlyATextWithTheHeaderIsADocument) {
    EXPECT_FALSE(RegistryDocument::parse("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n"));
    EXPECT_FALSE(RegistryDocument::parse("[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\n"));
    // Blank text counts as a new document, so an empty file can be filled instead of refused.
    ASSERT_TRUE(RegistryDocument::parse(" \r\n\n"));
    EXPECT_EQ(RegistryDocument::parse(" \r\n\n")->text(), RegistryDocument::fresh().text());
    EXPECT_EQ(RegistryDocument::fresh().text(), "Windows Registry Editor Version 5.00\n");
}

TEST(RegistryDocument, EditsKeepTheTextsLineEndsAndEveryOtherLine) {
    const std::string text = "Windows Registry Editor Version 5.00\r\n"
                             "\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\r\n"
                             "\"Blob\"=hex:01,\\\r\n"
                             "  02\r\n"
                             "; a comment\r\n"
                             "\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Later]\r\n";
    auto doc = RegistryDocument::parse(text);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->values(Kestrin).size(), 1u);
    EXPECT_EQ(doc->values(Kestrin).front()->data, "hex:01,02");

    doc->setValue(Kestrin, "COM", encodeString("ttyS0"));
    // Key names match whatever their case, and the existing spelling stays in the text. An empty
    // name is written as @.
    doc->setValue("hkey_local_machine\\software\\later", "", encodeDword(1));
    doc->setValue("HKEY_LOCAL_MACHINE\\Software\\New", "x", encodeDword(2));
    // Removal takes the continuation line of Blob along; left behind, 02 would stand as a line of
    // its own.
    EXPECT_TRUE(doc->removeValue(Kestrin, "blob"));
    EXPECT_FALSE(doc->removeValue(Kestrin, "blob"));
    // COM lands after the comment but before the blank line, so the gap between keys stays.
    EXPECT_EQ(doc->text(), "Windows Registry Editor Version 5.00\r\n"
                           "\r\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\r\n"
                           "; a comment\r\n"
                           "\"COM\"=\"ttyS0\"\r\n"
                           "\r\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\Later]\r\n"
                           "@=dword:00000001\r\n"
                           "\r\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\New]\r\n"
                           "\"x\"=dword:00000002\r\n");
}

TEST(RegistryDocument, AValueContinuedOnTheLastLineEndsThereAndJoinsNothingAdded) {
    for (const std::string end : {"", "\n", "  \n"}) {
        auto doc = RegistryDocument::parse("Windows Registry Editor Version 5.00\n\n"
                                           "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\n"
                                           "\"Wide\"=hex(4):03,01,\\\n"
                                           "  00,00,\\" +
                                           end);
        ASSERT_TRUE(doc);
        doc->setValue(Kestrin, "COM", encodeString("ttyS0"));
        // Reading the result again shows whether COM became a value of its own: placed straight
        // after the open backslash, its line would be taken as a continuation of Wide.
        const auto reread = RegistryDocument::parse(doc->text());
        ASSERT_TRUE(reread);
        const auto values = reread->values(Kestrin);
        ASSERT_EQ(values.size(), 2u) << end;
        EXPECT_EQ(decodeValue(values[0]->data).number, 0x103u);
        EXPECT_EQ(decodeValue(values[1]->data).text, "ttyS0");
    }
    // A text in quotes that ends in a backslash goes on nowhere.
    auto quoted = RegistryDocument::parse("Windows Registry Editor Version 5.00\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\n"
                                          "\"Dir\"=\"C:\\\\\"\n");
    ASSERT_TRUE(quoted);
    quoted->setValue(Kestrin, "COM", encodeString("ttyS0"));
    EXPECT_EQ(quoted->text(), "Windows Registry Editor Version 5.00\n"
                              "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\n"
                              "\"Dir\"=\"C:\\\\\"\n"
                              "\"COM\"=\"ttyS0\"\n");
}

} // namespace
