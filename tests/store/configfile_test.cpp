/*
 * Checks how the dialer's settings travel between fields in memory and an INI file. The round
 * trips fill one set of fields, save it, load it into a second set and compare the two. Other
 * tests start from bytes written by hand and look at the values that come out, or at the exact
 * bytes a save leaves behind, since a save has to keep foreign lines, spelling, line ends and
 * encoding. The failure tests compare the message and then show that fields and files are as they
 * were. Some tests go through a file in a temporary folder, others use an IniDocument directly and
 * touch no disk.
 */
#include "store/configfile.h"

#include "core/memoryfields.h"
#include "distinctvalues.h"
#include "errorof.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <set>
#include <unistd.h>

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Built from the folder, which therefore has to be declared first. No file exists under this
    // name until a test writes one.
    std::string path = folder.file("dialer.kst");
};

TEST(ConfigurationKeys, FollowTheFileLayout) {
    const auto& keys = configurationKeys();
    ASSERT_EQ(keys.size(), 188u);
    std::vector<std::string_view> sections;
    std::set<std::string> names;
    for (const ConfigurationKey& key : keys) {
        // Only a change of section adds an entry, so the list shows runs of keys. TCZSSMS appears
        // twice because its two choices come after the PZS numbers, apart from its own numbers.
        if (sections.empty() || sections.back() != key.section) {
            sections.push_back(key.section);
        }
        names.insert(key.field->name);
    }
    EXPECT_EQ(sections,
              (std::vector<std::string_view>{"TCV", "SMSV", "SMSNV", "SMSZAP", "SMSVYP", "DTMFZAP",
                                             "DTMFVYP", "TCZSSMS", "POV", "PZS", "TCZSSMS",
                                             "CASRELE1", "CASRELE2", "AKT-DEAKT"}));
    // The set drops duplicates, so a size of 188 proves that no field is listed twice.
    EXPECT_EQ(names.size(), 188u);
    // The one field of the catalogue without a key is the port, which is not kept in the file.
    EXPECT_EQ(names.size(), fieldCatalogue().size() - 1);
    EXPECT_EQ(names.count(std::string(PortField)), 0u);
    // Sample positions that pin the order. Each TCV chain has 8 numbers, so key 7 ends the first
    // and key 8 begins the second; 16 numbers and 8 texts come before key 24. The two choices
    // start at 180 and the four flags at 184.
    EXPECT_EQ(keys[7].field->name, "editTCV1_8");
    EXPECT_EQ(keys[8].field->name, "editTCV2_1");
    EXPECT_EQ(keys[24].field->name, "MemoDTMFZAP1");
    EXPECT_EQ(keys[187].field->name, "rbVST2_2");
    EXPECT_EQ(keys[180].form, ValueForm::Index);
    EXPECT_EQ(keys[184].form, ValueForm::Flag);
}

TEST_F(ConfigFileTest, SaveWritesTheSampleFileByteForByte) {
    // Only a few fields are set. The others are still written, with their starting values: texts
    // empty, SpinCASRELE2 as 0 and rbVST1_1 as 1.
    MemoryFields fields;
    fields.setText("editTCV1_1", "+123");
    fields.setText("memoSMSV1", "Alarm on input 1");
    fields.setChoicePosition(std::string(IntervalField), 8);
    fields.setChoicePosition(std::string(HourField), 7);
    fields.setText("SpinCASRELE1", "5");
    fields.setFlag("rbVST2_2", true);
    saveConfiguration(fields, path);

    auto line = [](const std::string& key, const std::string& value = "") {
        return key + "=" + value + "\r\n";
    };
    // Lines without a value for the positions from first to last, both included. The first chain
    // starts at 2, because position 1 has a value there.
    auto emptyEntries = [&](std::string_view family, int from, int to, int number = 0) {
        std::string out;
        for (int position = from; position <= to; ++position) {
            out += line(fieldName(family, number, position));
        }
        return out;
    };
    // The two choices stand under the first [TCZSSMS] header although their keys come later in the
    // list: a section that exists is added to, not opened again.
    const std::string expected =
        "[TCV]\r\n" + line("editTCV1_1", "+123") + emptyEntries(prefix::SmsNumbers, 2, 8, 1) +
        emptyEntries(prefix::SmsNumbers, 1, 8, 2) + "[SMSV]\r\n" +
        line("memoSMSV1", "Alarm on input 1") + line("memoSMSV2") + "[SMSNV]\r\n" +
        line("memoSMSNV1") + line("memoSMSNV2") + "[SMSZAP]\r\n" + line("memoSMSZAP1") +
        line("memoSMSZAP2") + "[SMSVYP]\r\n" + line("memoSMSVYP1") + line("memoSMSVYP2") +
        "[DTMFZAP]\r\n" + line("MemoDTMFZAP1") + line("MemoDTMFZAP2") + "[DTMFVYP]\r\n" +
        line("MemoDTMFVYP1") + line("MemoDTMFVYP2") + "[TCZSSMS]\r\n" +
        emptyEntries(prefix::StatusNumbers, 1, 8) + line("comboTCZSSMS_IZ", "8") +
        line("comboTCZSSMS_CZ", "7") + "[POV]\r\n" +
        emptyEntries(prefix::RingingNumbers, 1, 64, 1) +
        emptyEntries(prefix::RingingNumbers, 1, 64, 2) + "[PZS]\r\n" +
        emptyEntries(prefix::SoundNumbers, 1, 8, 1) + emptyEntries(prefix::SoundNumbers, 1, 8, 2) +
        "[CASRELE1]\r\n" + line("SpinCASRELE1", "5") + "[CASRELE2]\r\n" +
        line("SpinCASRELE2", "0") + "[AKT-DEAKT]\r\n" + line("rbVST1_1", "1") +
        line("rbVST1_2", "0") + line("rbVST2_1", "0") + line("rbVST2_2", "1");
    EXPECT_EQ(readBytes(path), expected);
}

TEST_F(ConfigFileTest, SaveThenOpenRestoresEveryField) {
    MemoryFields saved;
    fillEveryFieldDistinctly(saved);
    // Line breaks, outer blanks and quotes would be lost or split in a plain INI line, so these
    // two texts show that saving protects them and opening brings them back.
    saved.setText("MemoDTMFVYP2", "12\r\n34\r\n");
    saved.setText("memoSMSVYP1", "  padded, \"quoted\" and\nbroken  ");
    saveConfiguration(saved, path);

    MemoryFields opened;
    openConfiguration(opened, path);
    expectSameFields(saved, opened);
    EXPECT_EQ(opened.text("editPOV2_64"), saved.text("editPOV2_64"));
    EXPECT_TRUE(opened.isUsable("editPOV2_64"));

    // Line breaks keep one entry a line: 13 headers and 188 entries.
    const std::string bytes = readBytes(path);
    // 201 of each: the 14 runs of keys share 13 headers, and a line break inside a value is not
    // stored as a raw CR or LF.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 13 + 188);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 13 + 188);
}

TEST_F(ConfigFileTest, OtherCapitalsAndBlanksAroundTheEqualsSignLoadAlike) {
    MemoryFields saved;
    fillEveryFieldDistinctly(saved);
    IniDocument canonical;
    // Goes into an empty document, so the lines have their standard spelling and order.
    writeConfiguration(saved, canonical);
    std::string changed;
    const std::string text = canonical.bytes();
    // Takes one line per round and relies on the document ending in CR LF, so that the end is
    // found for the last line too.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end - start);
        // For a header the whole line is made small. For an entry just the key before the equals
        // sign is, as the value has to stay as it is.
        const std::size_t equals = line[0] == '[' ? line.size() : line.find('=');
        for (std::size_t i = 0; i < equals; ++i) {
            line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
        }
        if (equals < line.size()) {
            line.replace(equals, 1, " \t = ");
        }
        changed += "  " + line + "\r\n";
        start = end + 2;
    }
    // Shows that the rewriting took effect: "MemoDTMFZAP1=1010" has become "memodtmfzap1", blanks,
    // the sign and the same value. Without this the comparison below could pass on an unchanged
    // file.
    ASSERT_NE(changed.find("  memodtmfzap1 \t = 1010"), std::string::npos);

    MemoryFields opened;
    readConfiguration(IniDocument(changed), opened);
    expectSameFields(saved, opened);

    // Saving the values the file holds leaves every line as it stands.
    IniDocument resaved(changed);
    writeConfiguration(opened, resaved);
    EXPECT_EQ(resaved.bytes(), changed);
}

TEST_F(ConfigFileTest, SavingOverAFileKeepsWhatWasAddedByHand) {
    // The section and the key are spelled in other capitals than the program's, with foreign lines
    // around them and a blank line before the next section.
    writeBytes(path, "[Comment]\r\n"
                     "who=written by hand\r\n"
                     "[tcv]\r\n"
                     "extra=kept\r\n"
                     "EDITTCV1_1 = old\r\n"
                     "; a note\r\n"
                     "\r\n"
                     "[AKT-DEAKT]\r\n"
                     "rbVST1_1=0\r\n");
    MemoryFields saved;
    fillEveryFieldDistinctly(saved);
    saveConfiguration(saved, path);

    const std::string bytes = readBytes(path);
    // The old entry is replaced where it stands, in its own spelling but without the blanks around
    // the sign. The missing keys follow the section's last line that is not blank, here the note.
    EXPECT_TRUE(bytes.starts_with("[Comment]\r\n"
                                  "who=written by hand\r\n"
                                  "[tcv]\r\n"
                                  "extra=kept\r\n"
                                  "EDITTCV1_1=" +
                                  saved.text("editTCV1_1") +
                                  "\r\n"
                                  "; a note\r\n"
                                  "editTCV1_2="))
        << bytes.substr(0, 200);
    EXPECT_EQ(bytes.find("old"), std::string::npos);
    // [tcv] was taken as the same section, so no second one was added.
    EXPECT_EQ(bytes.find("[TCV]"), std::string::npos);
    // The blank line still separates the sections, and rbVST1_2 joins the entry that was there.
    EXPECT_NE(bytes.find("\r\n\r\n[AKT-DEAKT]\r\nrbVST1_1=0\r\nrbVST1_2=1\r\n"), std::string::npos);

    MemoryFields opened;
    openConfiguration(opened, path);
    expectSameFields(saved, opened);
    EXPECT_EQ(IniDocument(bytes).readText("comment", "WHO", ""), "written by hand");
}

TEST_F(ConfigFileTest, FilesInOtherFormsOpenAndAreSavedInTheirOwnForm) {
    // Each round removes the LF of one pair, so the search finds fewer pairs each time and comes
    // to an end.
    const auto crOnly = [](std::string text) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.erase(at + 1, 1);
        }
        return text;
    };
    // Widens each byte to one little-endian unit of the same value: E8 becomes E8 00. The mark
    // comes first.
    const auto utf16 = [](const std::string& text) {
        std::string out = "\xFF\xFE";
        for (const char c : text) {
            out += c;
            out += '\0';
        }
        return out;
    };
    // The function turns standard text into the bytes of one form. It makes both the file to open
    // and the file expected after saving.
    struct Form {
        std::string name;
        std::function<std::string(const std::string&)> stored;
    };
    const auto lfOnly = [](std::string text) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.erase(at, 1);
        }
        return text;
    };
    const Form forms[] = {
        {"UTF-8 mark", [](const std::string& text) { return "\xEF\xBB\xBF" + text; }},
        {"CR line ends", crOnly},
        {"LF line ends", lfOnly},
        {"UTF-16 LE", utf16},
    };
    MemoryFields saved;
    fillEveryFieldDistinctly(saved);
    // The bytes E8 ED are not valid UTF-8, so they come through only if the text is handled as
    // plain bytes, even behind a UTF-8 mark.
    saved.setText("memoSMSV1", "Poplach na vstupe \xE8\xED"
                               "slo 1");
    IniDocument canonical;
    writeConfiguration(saved, canonical);
    MemoryFields changed;
    fillEveryFieldDistinctly(changed);
    changed.setText("memoSMSV1", "Changed");
    IniDocument changedCanonical;
    writeConfiguration(changed, changedCanonical);
    for (const Form& form : forms) {
        // The section ahead of the others belongs to none of the keys and has to outlive the save.
        // The file is written anew for each form.
        writeBytes(path, form.stored("[Notes]\r\nby=hand\r\n" + canonical.bytes()));
        MemoryFields opened;
        openConfiguration(opened, path);
        expectSameFields(saved, opened);
        EXPECT_EQ(opened.text("memoSMSV1"), saved.text("memoSMSV1")) << form.name;

        saveConfiguration(changed, path);
        // The new values must arrive in the old form: the same mark, line ends and width of
        // characters.
        EXPECT_EQ(readBytes(path), form.stored("[Notes]\r\nby=hand\r\n" + changedCanonical.bytes()))
            << form.name;
    }
}

TEST_F(ConfigFileTest, AUtf16FileEndingInAnOddByteKeepsEveryKeySaved) {
    // The last character of "hand" cut in half.
    std::string bytes = "\xFF\xFE";
    for (const char c : std::string_view("[Notes]\r\nby=hand")) {
        bytes += c;
        bytes += '\0';
    }
    // Drops the zero half of "d", so the file ends in a lone 64. Keys added straight after an odd
    // count of bytes would pair up wrongly and could not be read.
    bytes.pop_back();
    writeBytes(path, bytes);
    MemoryFields saved;
    fillEveryFieldDistinctly(saved);
    saveConfiguration(saved, path);

    MemoryFields opened;
    openConfiguration(opened, path);
    expectSameFields(saved, opened);
    EXPECT_EQ(IniDocument(readBytes(path)).read("Notes", "by"), "hand");
}

TEST_F(ConfigFileTest, ChoicesByPosition) {
    struct Case {
        std::string stored;
        int position;
        std::string item;
    };
    // Positions run from 0 to 14. "0x0E" and "$8" are hexadecimal; 15 is past the end and selects
    // nothing, which is -1; a text that is no number counts as 0, the first item.
    const Case cases[] = {
        {"0x0E", 14, "180"}, {"$8", 8, "14"}, {"15", -1, ""}, {"-1", -1, ""}, {"fourteen", 0, "0"},
    };
    for (const Case& c : cases) {
        MemoryFields fields;
        // Starts at 3, a position none of the cases ends at, so a reading that changed nothing
        // would be noticed.
        fields.setChoicePosition(std::string(IntervalField), 3);
        readConfiguration(IniDocument("[TCZSSMS]\r\ncomboTCZSSMS_IZ=" + c.stored + "\r\n"), fields);
        EXPECT_EQ(fields.choicePosition(IntervalField), c.position) << c.stored;
        EXPECT_EQ(fields.choiceText(IntervalField), c.item) << c.stored;
        // The hour has no entry in the file and falls back to the first item.
        EXPECT_EQ(fields.choicePosition(HourField), 0) << c.stored;

        IniDocument written;
        writeConfiguration(fields, written);
        // Written in decimal whatever the file used, so "0x0E" comes back as "14" and no selection
        // as "-1".
        EXPECT_EQ(written.read("TCZSSMS", IntervalField), std::to_string(c.position));
    }
}

TEST_F(ConfigFileTest, PolarityFlagsInTheirOrder) {
    struct Case {
        std::string section;
        bool no1, nc1, no2, nc2;
    };
    // Within a pair one flag switches the other off, so when both are 1 the one read later wins:
    // rbVST1_2 and rbVST2_2. A number other than 0, like 2 or 0x1, sets a flag, while the word
    // "true" is no number and does not. Missing flags are read as off, so the empty file also
    // clears rbVST1_1, which fresh fields have set.
    const Case cases[] = {
        {"[AKT-DEAKT]\r\nrbVST1_1=1\r\nrbVST1_2=0\r\nrbVST2_1=0\r\nrbVST2_2=1\r\n", true, false,
         false, true},
        {"[AKT-DEAKT]\r\nrbVST1_1=true\r\nrbVST1_2=0\r\nrbVST2_1=2\r\nrbVST2_2=0\r\n", false, false,
         true, false},
        {"[AKT-DEAKT]\r\nrbVST1_1=1\r\nrbVST1_2=1\r\nrbVST2_1=1\r\nrbVST2_2=1\r\n", false, true,
         false, true},
        {"[akt-deakt]\r\nrbvst1_2=0x1\r\n", false, true, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        MemoryFields fields;
        readConfiguration(IniDocument(c.section), fields);
        EXPECT_EQ(fields.flag("rbVST1_1"), c.no1) << c.section;
        EXPECT_EQ(fields.flag("rbVST1_2"), c.nc1) << c.section;
        EXPECT_EQ(fields.flag("rbVST2_1"), c.no2) << c.section;
        EXPECT_EQ(fields.flag("rbVST2_2"), c.nc2) << c.section;
    }
}

TEST_F(ConfigFileTest, TextsAreTakenWholeButTrimmedUnquotedAndCut) {
    // 3000 characters, with the change from x to y exactly at the limit: after the cut at 2047 no
    // y may be left.
    const std::string longText = std::string(2047, 'x') + std::string(953, 'y');
    MemoryFields fields;
    readConfiguration(IniDocument("[TCV]\r\neditTCV1_1=+1\r\n"
                                  "[SMSV]\r\nmemoSMSV1=   padded text \t\r\n"
                                  "[SMSNV]\r\nmemoSMSNV1=\"  quoted  \"\r\n"
                                  "memoSMSNV2='single'\r\n"
                                  "[SMSZAP]\r\nmemoSMSZAP1=" +
                                  longText +
                                  "\r\n"
                                  "[DTMFZAP]\r\nMemoDTMFZAP1=12*#AB more than fourteen\r\n"
                                  "[CASRELE2]\r\nSpinCASRELE2=\r\n"),
                      fields);
    EXPECT_EQ(fields.text("memoSMSV1"), "padded text");
    // Blanks around a bare value are dropped, but inside quotes they belong to the text. Only the
    // outer quotes go, single ones as well as double.
    EXPECT_EQ(fields.text("memoSMSNV1"), "  quoted  ");
    EXPECT_EQ(fields.text("memoSMSNV2"), "single");
    EXPECT_EQ(fields.text("memoSMSZAP1"), longText.substr(0, 2047));
    EXPECT_EQ(fields.text("MemoDTMFZAP1"), "12*#AB more than fourteen");
    // A missing key and an entry without a value read alike, as an empty text.
    EXPECT_EQ(fields.text("SpinCASRELE1"), "");
    EXPECT_EQ(fields.text("SpinCASRELE2"), "");
}

TEST_F(ConfigFileTest, OpenRunsTheChainRulesAsTyping) {
    // A gap in a chain: the number after it is emptied again.
    MemoryFields gap;
    readConfiguration(IniDocument("[TCV]\r\neditTCV1_1=\r\neditTCV1_2=123\r\n"), gap);
    EXPECT_EQ(gap.text("editTCV1_2"), "");
    EXPECT_FALSE(gap.isUsable("editTCV1_2"));

    // The output texts are read before the ringing numbers.
    const IniDocument file("[SMSZAP]\r\nmemoSMSZAP2=Switch on\r\n");
    MemoryFields numbered;
    numbered.setText("editPOV2_1", "+421900");
    // The file has no ringing numbers, so reading it empties editPOV2_1 after the output text has
    // gone in, and the text is emptied with it. Fresh fields have no number to lose, so there the
    // text stays.
    readConfiguration(file, numbered);
    EXPECT_EQ(numbered.text("memoSMSZAP2"), "");
    MemoryFields fresh;
    readConfiguration(file, fresh);
    EXPECT_EQ(fresh.text("memoSMSZAP2"), "Switch on");
}

TEST_F(ConfigFileTest, AFileWithNoneOfTheKeysReadsAsEmpty) {
    writeBytes(path, "\x7f"
                     "ELF binary\0\1\2 or [Other]\r\nx=1\r\n");
    MemoryFields fields;
    // Filled beforehand, so the empty values below can only come from the reading.
    fillEveryFieldDistinctly(fields);
    openConfiguration(fields, path);
    for (const Field& field : fieldCatalogue()) {
        // Each kind has its own idea of empty: position 0, a flag that is off, or no text. The
        // port is left out of the check because the file holds no entry for it.
        if (field.kind == FieldKind::Choice && !isPort(field)) {
            EXPECT_EQ(fields.choicePosition(field.name), 0) << field.name;
        } else if (field.kind == FieldKind::Polarity) {
            EXPECT_FALSE(fields.flag(field.name)) << field.name;
        } else if (!isPort(field)) {
            EXPECT_EQ(fields.text(field.name), "") << field.name;
        }
    }
}

TEST_F(ConfigFileTest, OpenOfAFileThatCannotBeReadChangesNothing) {
    std::filesystem::create_directory(folder.file("folder.kst"));
    // A missing file, a folder in place of a file and a file in a missing folder all give the same
    // message.
    for (const std::string& name :
         {folder.file("missing.kst"), folder.file("folder.kst"), folder.file("none/dialer.kst")}) {
        MemoryFields fields;
        fillEveryFieldDistinctly(fields);
        // A second set filled the same way serves as the picture of before.
        MemoryFields unchanged;
        fillEveryFieldDistinctly(unchanged);
        EXPECT_EQ(errorOf([&] { openConfiguration(fields, name); }), "Unable to read " + name);
        expectSameFields(unchanged, fields);
        // Equal counts also rule out that fields were cleared and then set back to the same
        // values.
        EXPECT_EQ(fields.changeCount(), unchanged.changeCount());
    }
}

TEST_F(ConfigFileTest, AFileLargerThanAnyConfigurationIsRefusedUnread) {
    const std::string text = "[TCV]\r\neditTCV1_1=+1\r\n";
    writeBytes(path, text);
    // Stretches the file with zero bytes to exactly 67108864, the largest size still read. The
    // zeros after the text do not disturb the entry before them.
    ASSERT_EQ(::truncate(path.c_str(), off_t{64} << 20), 0);
    MemoryFields fields;
    openConfiguration(fields, path);
    EXPECT_EQ(fields.text("editTCV1_1"), "+1") << "64 MiB is still read";

    ASSERT_EQ(::truncate(path.c_str(), (off_t{64} << 20) + 1), 0);
    EXPECT_EQ(readFile(path).status, FileContent::Status::TooLarge);
    MemoryFields untouched;
    EXPECT_EQ(errorOf([&] { openConfiguration(untouched, path); }),
              "Unable to read " + path + " (File too large)");
    EXPECT_EQ(untouched.changeCount(), 0);
    // Saving refuses the file as well and leaves it alone, which the size and the first bytes
    // below confirm.
    EXPECT_EQ(errorOf([&] { saveConfiguration(fields, path); }),
              "Unable to write to " + path + " (File too large)");
    EXPECT_EQ(std::filesystem::file_size(path), (std::uintmax_t{64} << 20) + 1);
    // Reads back just as many bytes as were written, so the long run of zeros is never loaded.
    std::string start(text.size(), '\0');
    std::ifstream(path, std::ios::binary).read(start.data(), static_cast<long>(start.size()));
    EXPECT_EQ(start, text);
}

TEST_F(ConfigFileTest, AReadOnlyFileIsNotReplaced) {
    writeBytes(path, "[TCV]\r\neditTCV1_1=+1\r\n");
    // Read permission for everyone and write permission for no one. Putting a new file in its
    // place needs only the right to write to the folder, so the file's own mode has to be
    // respected separately.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    MemoryFields fields;
    fillEveryFieldDistinctly(fields);
    EXPECT_EQ(errorOf([&] { saveConfiguration(fields, path); }), "Unable to write to " + path);
    EXPECT_EQ(readBytes(path), "[TCV]\r\neditTCV1_1=+1\r\n");
}

TEST_F(ConfigFileTest, ASaveThatFailsLeavesEverythingAsItWas) {
    MemoryFields fields;
    fillEveryFieldDistinctly(fields);
    // A folder where the file should be, with a file of its own inside.
    std::filesystem::create_directory(path);
    writeBytes(folder.file("dialer.kst/inside"), "kept");
    writeBytes(folder.file("plain"), "a file, no folder");
    // Three targets that can't be written: a folder of that name, a file in a missing folder, and
    // a path that treats a plain file as a folder.
    for (const std::string& name :
         {path, folder.file("none/dialer.kst"), folder.file("plain/dialer.kst")}) {
        EXPECT_EQ(errorOf([&] { saveConfiguration(fields, name); }), "Unable to write to " + name);
    }
    EXPECT_EQ(readBytes(folder.file("dialer.kst/inside")), "kept");
    EXPECT_EQ(readBytes(folder.file("plain")), "a file, no folder");
    // Exactly the two names made above, so the failed saves left no partly written file behind.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"dialer.kst", "plain"}));
}

} // namespace
