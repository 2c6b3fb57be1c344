// The numbers command run as the real program on lists as spreadsheets and
// people write them: what it takes, what it restores and what it refuses.

#include "valuesatlimit.h"

#include "core/fields.h"
#include "core/memoryfields.h"
#include "store/configfile.h"
#include "store/numberlist.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// An exitCode of -1 means that the program gave no code of its own: it crashed or was killed. A
// test that expects 0, 1 or 2 then fails without a separate check.
struct Finished {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The programmer without a display, in the C locale unless `language` names
// another (as LANG).
Finished runProgrammer(const QStringList& arguments, const QString& language = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The caller's settings must not reach the program. LC_ALL and LC_MESSAGES outrank LANG, and
    // LANGUAGE picks translations, so any of them left in place could change the messages the
    // tests compare or defeat the `language` argument.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL",
                             "LC_MESSAGES", "LANG", "LANGUAGE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    if (!language.isEmpty()) {
        environment.insert(QStringLiteral("LANG"), language);
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PROGRAMMER_PATH), arguments);
    // Closing the channel gives the program an end of file on its standard input, so a read there
    // ends at once instead of waiting for the time limit.
    process.closeWriteChannel();
    // ADD_FAILURE marks the test as failed but lets this function go on, since it must still
    // return a value. The kill and the second wait end the process before its QProcess is
    // destroyed.
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "the programmer still ran after a minute";
        process.kill();
        process.waitForFinished();
    }
    // exitCode() has a meaning only after a normal exit, so exitStatus() is asked first. Both
    // streams are read here, after the end, and so are complete.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// A file that cannot be opened gives a text that differs from an empty file's content, so a
// missing file does not pass for an empty one.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The expected counts rest on this text: output1-ring starts with two numbers ("was 2"),
// input1-sms with one ("was 1") and output2-ring with none ("was 0"). A number added here changes
// the messages expected in several tests. Tests also compare the file with it byte for byte to
// show that nothing was written.
const QByteArray SmallConfiguration =
    "[TCV]\r\neditTCV1_1=+421905111222\r\neditTCV2_1=0911222333\r\n"
    "[POV]\r\neditPOV1_1=0905000301\r\neditPOV1_2=0905000302\r\n";

// UTF-16 little-endian with its mark, from UTF-8: Excel's "Unicode text".
QByteArray unicodeText(const char* utf8) {
    const QString text = QString::fromUtf8(utf8);
    QByteArray bytes = "\xFF\xFE";
    // Each QChar is one UTF-16 unit and goes out low byte first: ó, U+00F3, becomes F3 00. A
    // character above U+FFFF is two QChars, and writing both in order gives its surrogate pair.
    for (const QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

// The two elements are left open here; workbook() puts the rows after them and adds the closing
// tags.
const QByteArray SheetStart = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                              "2006/main\"><sheetData>";

// GoogleTest makes a new fixture for each test, so each has its own folder, removed with the
// fixture. Within one test the helpers reuse file names: a second call with the same name replaces
// the earlier file.
class Numbers : public ::testing::Test {
protected:
    QTemporaryDir folder;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        // The check is EXPECT and not ASSERT, because ASSERT returns without a value and cannot
        // stand in a function that returns the path. Truncate drops the rest of a longer earlier
        // file.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The QFile goes out of scope on return, which flushes and closes it, so the program
        // started next finds all the bytes.
        file.write(bytes);
        return path;
    }

    // Each call writes a.kst afresh and returns the same path. Calling it again in a test
    // therefore undoes what an earlier run imported, also for a path kept from the first call.
    QString kst() { return write(QStringLiteral("a.kst"), SmallConfiguration); }

    // A workbook whose first sheet holds `rows` (its <row> elements).
    QString workbook(const QByteArray& rows) {
        const QString path = folder.filePath(QStringLiteral("list.xlsx"));
        QuaZip zip(path);
        EXPECT_TRUE(zip.open(QuaZip::mdCreate));
        QuaZipFile file(&zip);
        // The archive gets this single entry, with no table of shared strings, so the cells in
        // `rows` must carry their text or value themselves, as the inlineStr cells do.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo("xl/worksheets/sheet1.xml")));
        file.write(SheetStart + rows + "</sheetData></worksheet>");
        // The entry must be closed before the archive: closing the entry completes it, and closing
        // the archive then writes the directory that lists it.
        file.close();
        zip.close();
        return path;
    }

    // The numbers of a list as the saved file holds them.
    static std::vector<std::string> listIn(const QString& path, const char* name) {
        MemoryFields fields;
        // The file is read back through the configuration code and not compared as text, so the
        // tests depend on the fields' values and not on how the file is laid out.
        openConfiguration(fields, path.toStdString());
        // The result is used without a check for null, so `name` must be the name of an existing
        // list.
        const NamedNumberList& list = *findNumberList(name);
        std::vector<std::string> numbers;
        // Positions count from 1 up to and including the length. Empty ones are passed over, so
        // the result tells the order of the numbers and not their positions: numbers at 1 and 3
        // come back as two neighbours.
        for (int n = 1; n <= list.chain->length; ++n) {
            if (const std::string number = fields.text(list.chain->fieldName(n)); !number.empty()) {
                numbers.push_back(number);
            }
        }
        return numbers;
    }
};

using Numbers_ = std::vector<std::string>;

TEST_F(Numbers, TakeWhatSpreadsheetsWrite) {
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        QStringList options;
        Numbers_ numbers; // output1-ring afterwards
    };
    // Each row is a full import with its own options. Two rows show how the region matters: by
    // default 421905000311 regains its + and 905000315 its 0, while 602123456 with --region cz
    // stays as it is. When adding bytes as \x escapes, remember that an escape takes in every hex
    // digit after it; a letter from a to f that follows has to go into a separate literal.
    const Case cases[] = {
        {"one column, LF", "l.csv", "0905000311\n0905000312\n", {}, {"0905000311", "0905000312"}},
        {"a header, CR LF, a UTF-8 mark",
         "l.csv",
         "\xEF\xBB\xBFnumber\r\n+421905000311\r\n",
         {},
         {"+421905000311"}},
        {"semicolons, quotes",
         "l.csv",
         "Name;Phone\r\n\"Novak; Jan\";\"+421 905 000 311\"\r\n",
         {},
         {"+421905000311"}},
        {"what people type",
         "l.txt",
         "0905-000-311\n(0905) 000312\n\n  0905 000 313  \n",
         {},
         {"0905000311", "0905000312", "0905000313"}},
        {"tabs and a position column, no header",
         "l.tsv",
         "1\t0905000311\n2\t0905000312\n",
         {},
         {"0905000311", "0905000312"}},
        {"a quoted line break",
         "l.csv",
         "Name,Mobile\n\"Jan\nNovak\",0905000311\nEva,0905000312\n",
         {},
         {"0905000311", "0905000312"}},
        {"CR alone", "l.csv", "Phone\r0905000311\r0905000312\r", {}, {"0905000311", "0905000312"}},
        {"one column under any header", "l.csv", "Kontakty\n0905000311\n", {}, {"0905000311"}},
        {"Unicode text",
         "l.txt",
         unicodeText("Meno\tTelef\xC3\xB3n\r\nJ\xC3\xA1n\t0905000311\r\n"),
         {},
         {"0905000311"}},
        {"a contacts export",
         "contacts.csv",
         "Name,Given Name,Family Name,Phone 1 - Type,Phone 1 - Value\r\n"
         "Jan Novak,Jan,Novak,Mobile,+421 905 000 311\r\nEva Mala,Eva,Mala,Work,0905 000 312\r\n",
         {},
         {"+421905000311", "0905000312"}},
        {"a header with diacritics",
         "l.csv",
         "Meno;\xC4\x8C\xC3\x8DSLO\nJan;0905000311\n",
         {},
         {"0905000311"}},
        {"the column by name",
         "l.csv",
         "Home,Work\n0905000311,0905000312\n",
         {"--column", "work"},
         {"0905000312"}},
        {"the column by number",
         "l.csv",
         "0905000311,0905000312\n",
         {"--column", "2"},
         {"0905000312"}},
        {"the separator given",
         "l.csv",
         "Phone;Name\n0905000311;Novak, Jan\n",
         {"--separator", "semicolon"},
         {"0905000311"}},
        {"numbers that lost their + or 0",
         "l.csv",
         "Telefon\n421905000311\n905000315\n",
         {},
         {"+421905000311", "0905000315"}},
        {"a Czech number as Czechs dial it",
         "l.csv",
         "602123456\n",
         {"--region", "cz"},
         {"602123456"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new configuration for each case keeps the numbers of the case before out of this one.
        const QString configuration = kst();
        const QString list = write(c.file, c.bytes);
        const Finished run =
            runProgrammer(QStringList{"numbers", configuration, "--import", list} + c.options);
        // A failed ASSERT ends the whole test, so later cases do not run; the trace above names
        // the case that stopped it.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // None of these cases names a list, neither by --list nor in the file, so the numbers go
        // to output1-ring in place of the two that were there.
        EXPECT_EQ(listIn(configuration, "output1-ring"), c.numbers);
        EXPECT_EQ(listIn(configuration, "input1-sms"), Numbers_{"+421905111222"}); // others stay
    }
}

// Numbers are read as Slovaks dial them, or as Czechs do under a Czech locale.
TEST_F(Numbers, TheRegionFollowsTheLocale) {
    const QString list = write("l.csv", "602123456\n");
    const Finished slovak = runProgrammer({"numbers", kst(), "--import", list});
    EXPECT_EQ(slovak.exitCode, 0) << slovak.err;
    // Without a locale the nine digits are read the Slovak way and get a leading 0. Only the start
    // is compared because the summary of the list follows this line.
    EXPECT_TRUE(
        slovak.err.starts_with(list.toStdString() + ", line 1: 602123456 read as 0602123456\n"))
        << slovak.err;
    // This is the same a.kst, reset, which is why the Czech run reports "was 2" and not the one
    // number the Slovak run stored.
    const QString configuration = kst();
    const Finished czech =
        runProgrammer({"numbers", configuration, "--import", list}, QStringLiteral("cs_CZ.UTF-8"));
    EXPECT_EQ(czech.exitCode, 0) << czech.err;
    // The whole of standard error is compared, so this also shows that no "read as" line was
    // printed: under the Czech locale the number needs no change.
    EXPECT_EQ(czech.err, "output1-ring: 1 number, was 2\n");
    EXPECT_EQ(listIn(configuration, "output1-ring"), Numbers_{"602123456"});
}

TEST_F(Numbers, WorkbookTextCellsAreKeptAndNumberCellsJudged) {
    const QString configuration = kst();
    // The text cell in row 2 keeps 905000311 without a 0, since text is taken as given. Rows 3 and
    // 4 are number cells and regain their +; 4.21905000313E+11 is first written out as
    // 421905000313.
    const QString list =
        workbook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Mobil</t></is></c></row>"
                 "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>905000311</t></is></c></row>"
                 "<row r=\"3\"><c r=\"A3\"><v>421905000312</v></c></row>"
                 "<row r=\"4\"><c r=\"A4\"><v>4.21905000313E+11</v></c></row>");
    const Finished run = runProgrammer({"numbers", configuration, "--import", list});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string at = list.toStdString() + ", line ";
    EXPECT_EQ(run.err, at + "3: 421905000312 read as +421905000312\n" + at +
                           "4: 421905000313 read as +421905000313\n"
                           "output1-ring: 3 numbers, was 2; 2 restored\n");
    EXPECT_EQ(listIn(configuration, "output1-ring"),
              (Numbers_{"905000311", "+421905000312", "+421905000313"}));
}

// A file of lists, as the export writes it, fills each list it names.
TEST_F(Numbers, AFileOfListsFillsEachListItNames) {
    const QString configuration = kst();
    // The two rows of output2-ring stand in reverse order on purpose: position 2 comes first in
    // the file, yet the list must end up as 0905000321, 0905000322.
    const QString list = write("lists.csv", "list,position,number\r\n"
                                            "input1-sms,1,+421905000001\r\n"
                                            "output2-ring,2,0905000322\r\n"
                                            "output2-ring,1,0905000321\r\n");
    const Finished run = runProgrammer({"numbers", configuration, "--import", list});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "input1-sms: 1 number, was 1\noutput2-ring: 2 numbers, was 0\n");
    EXPECT_EQ(listIn(configuration, "input1-sms"), Numbers_{"+421905000001"});
    EXPECT_EQ(listIn(configuration, "output2-ring"), (Numbers_{"0905000321", "0905000322"}));
    // The file does not name output1-ring, so that list keeps its two numbers and has no line in
    // the messages.
    EXPECT_EQ(listIn(configuration, "output1-ring"), (Numbers_{"0905000301", "0905000302"}));
    // The previous text is kept beside the file.
    EXPECT_EQ(contentOf(configuration + "~"), SmallConfiguration);

    // --list takes only its own rows, and -o saves elsewhere, keeping no copy.
    const QString other = folder.filePath("other.kst");
    // The first import made this copy. Unless it is removed, the last check would find it and
    // could not tell whether the second run made one.
    QFile::remove(configuration + "~");
    // kst() puts the starting text back into a.kst, so `configuration`, the same path, can be
    // compared with SmallConfiguration below.
    const Finished one =
        runProgrammer({"numbers", kst(), "--import", list, "--list", "output2-ring", "-o", other});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.err, "output2-ring: 2 numbers, was 0\n");
    EXPECT_EQ(listIn(other, "input1-sms"), Numbers_{"+421905111222"});
    EXPECT_EQ(contentOf(configuration), SmallConfiguration);
    EXPECT_FALSE(QFile::exists(configuration + "~"));
}

// Nothing is written, and every reason is said, when the file cannot be
// taken as it is.
TEST_F(Numbers, WhatCannotBeTakenIsRefused) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList options;
        std::string err; // after the list's path
        int exitCode;
    };
    // The path is needed before the file exists, as the expected messages contain it. The loop
    // must write its file under this same name.
    const std::string list = folder.filePath("list.csv").toStdString();
    const std::string at = list + ", line ";
    const Case cases[] = {
        {"rows that are no numbers",
         "0905000311\n0905x\n09+05\n+4219050003111234\n4219101007919\n0905000311\n",
         {},
         at + "2: '0905x' holds a character a phone number cannot hold.\n" + at +
             "3: '09+05' has a + that is not its first character.\n" + at +
             "4: '+4219050003111234' is longer than the 14 characters a phone number may "
             "have.\n" +
             at +
             "5: 4219101007919 looks like a number a spreadsheet changed; give it as text, or "
             "with its + or 0.\n" +
             at + "6: 0905000311 is in output1-ring already, at line 1.\n" +
             "Nothing written: 5 rows cannot be taken (--skip-bad leaves them out)\n",
         1},
        {"an empty file",
         "",
         {},
         list + " holds no number for output1-ring; nothing written "
                "(--allow-empty empties the list)\n",
         1},
        {"a header only",
         "list,position,number\r\n",
         {},
         list + " holds no number; nothing written (--allow-empty allows it)\n",
         1},
        {"a contacts export without numbers",
         "Name,E-mail 1 - Value\r\nJan,jan@example.com\r\n",
         {},
         list + ": No column plainly holds the numbers; name it with --column NAME or N; the "
                "columns are 1 'Name', 2 'E-mail 1 - Value'\n",
         1},
        {"two columns of numbers",
         "0905000311,0905000312\n",
         {},
         list + ": No column plainly holds the numbers; name it with --column N; the columns of "
                "the first row are 1 '0905000311', 2 '0905000312'\n",
         1},
        {"a binary line, quoted in part and escaped",
         "0905000311\n" + QByteArray("x\x1B[31m\x01\xC3").repeated(100000) + "\n",
         {},
         at + "2: '" + repeated("x\\x1B[31m\\x01\\xC3", 5) +
             "…' holds a character a phone number cannot hold.\n" +
             "Nothing written: 1 row cannot be taken (--skip-bad leaves them out)\n",
         1},
        {"a long header",
         "Name," + QByteArray("Č").repeated(60) + "\r\nJan,jan@example.com\r\n",
         {},
         list +
             ": No column plainly holds the numbers; name it with --column NAME or N; the "
             "columns are 1 'Name', 2 '" +
             repeated("Č", 40) + "…'\n",
         1},
        {"a column that is not there",
         "Phone\n0905000311\n",
         {"--column", "Fax"},
         list + ": There is no column 'Fax'; the columns are 1 'Phone'\n",
         1},
        {"more numbers than the list takes",
         "0905000311\n0905000312\n0905000313\n0905000314\n0905000315\n0905000316\n0905000317\n"
         "0905000318\n0905000319\n",
         {"--list", "status"},
         list + " holds 9 numbers; status takes 8.\n",
         1},
        {"a list that does not exist",
         "0905000311\n",
         {"--list", "output3"},
         "There is no list 'output3'; the lists are input1-sms, input1-call, input2-sms, "
         "input2-call, status, output1-ring, output2-ring.\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString configuration = kst();
        // Each case replaces the list file, so only the bytes of this case are read.
        write("list.csv", c.bytes);
        const Finished run = runProgrammer(
            QStringList{"numbers", configuration, "--import", QString::fromStdString(list)} +
            c.options);
        // EXPECT lets the remaining cases run after a mismatch. The code is 1 when the content is
        // refused and 2 when the command line itself is wrong, as with the unknown list output3.
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(contentOf(configuration), SmallConfiguration);
        // A copy beside the file would show that a save had been started, even if the content came
        // out the same.
        EXPECT_FALSE(QFile::exists(configuration + "~"));
    }
    const Finished unreadable =
        runProgrammer({"numbers", kst(), "--import", folder.filePath("missing.csv")});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_EQ(unreadable.err, "Unable to read " + folder.filePath("missing.csv").toStdString() +
                                  " (No such file or directory)\n");
    // --list alone, without --import, is refused as a wrong command line.
    EXPECT_EQ(runProgrammer({"numbers", kst(), "--list", "status"}).exitCode, 2);
    // No test writes x.csv. The code 2, and not the 1 of a file that cannot be read, shows that
    // the options are judged before the list is opened; the same holds for the region below.
    EXPECT_EQ(runProgrammer({"numbers", kst(), "--import", "x.csv", "--separator", "|"}).exitCode,
              2);
    EXPECT_EQ(runProgrammer({"numbers", kst(), "--import", "x.csv", "--region", "XX"}).exitCode, 2);
}

TEST_F(Numbers, SkipBadAndAllowEmptyLetTheRestThrough) {
    const QString configuration = kst();
    // Three of the five rows after the header are left out: 0905x, the changed-looking
    // 4219101007919 and the second 0905000311. Of the repeated number the first is kept.
    const QString list =
        write("list.csv", "Phone\n0905000311\n0905x\n4219101007919\n0905000311\n0905000312\n");
    const Finished skipped =
        runProgrammer({"numbers", configuration, "--import", list, "--skip-bad"});
    EXPECT_EQ(skipped.exitCode, 0) << skipped.err;
    // Only the end is compared, because the summary comes last, after whatever is said of the rows
    // left out.
    EXPECT_TRUE(skipped.err.ends_with("output1-ring: 2 numbers, was 2\n")) << skipped.err;
    EXPECT_EQ(listIn(configuration, "output1-ring"), (Numbers_{"0905000311", "0905000312"}));

    const QString header = write("header.csv", "number\n");
    // This run goes on with the configuration the first one saved: its "was 2" counts the two
    // numbers just imported, not those of SmallConfiguration.
    const Finished emptied =
        runProgrammer({"numbers", configuration, "--import", header, "--allow-empty"});
    EXPECT_EQ(emptied.exitCode, 0) << emptied.err;
    EXPECT_EQ(emptied.err, "output1-ring: 0 numbers, was 2\n");
    EXPECT_EQ(listIn(configuration, "output1-ring"), Numbers_{});
}

// On the command line a file that cannot be written is told with the
// system's reason, whether or not the write kept the system's code.
TEST_F(Numbers, WritesThatFailSayWhy) {
    // The folder "missing" is never made, so creating the workbook in it fails with the system's
    // "No such file or directory".
    const QString missing = folder.filePath("missing/list.xlsx");
    const Finished exported = runProgrammer({"numbers", kst(), "-o", missing});
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_EQ(exported.err,
              "Unable to write to " + missing.toStdString() + " (No such file or directory)\n");

    const QString configuration = kst();
    // The permission is taken away only after kst() has written the file, since write() needs to
    // open it for writing. Reading stays allowed, so the import gets as far as the save and the
    // content can be compared afterwards.
    ASSERT_TRUE(QFile::setPermissions(configuration, QFile::ReadOwner | QFile::ReadGroup));
    const Finished imported =
        runProgrammer({"numbers", configuration, "--import", write("list.csv", "0905000311\n")});
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_TRUE(imported.err.ends_with("Unable to write to " + configuration.toStdString() +
                                       " (Permission denied)\n"))
        << imported.err;
    EXPECT_EQ(contentOf(configuration), SmallConfiguration);
}

TEST_F(Numbers, CheckAndDescribeWarnOfNumbersThatCannotBeDialled) {
    // The second SMS number, 12, is too short to be a phone number but can be stored, so it calls
    // for a warning and not for a refusal.
    const QString configuration =
        write("a.kst", "[TCV]\r\neditTCV1_1=+421905111222\r\neditTCV1_2=12\r\n"
                       "[CASRELE1]\r\nSpinCASRELE1=5\r\n[CASRELE2]\r\nSpinCASRELE2=0\r\n");
    const std::string warning = configuration.toStdString() +
                                ": Input 1, SMS number 2 (editTCV1_2): warning: '12' cannot be a "
                                "phone number in SK; the dialer takes it as it stands.\n";
    const Finished check = runProgrammer({"check", configuration});
    // The warning changes neither the exit code nor the verdict on standard output; it goes to
    // standard error alone.
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out, configuration.toStdString() + ": fine, 239 records\n");
    EXPECT_EQ(check.err, warning);
    // The warning is the same as from check, which was given no region: without a locale, SK is
    // the region used.
    const Finished describe = runProgrammer({"describe", configuration, "--region", "SK"});
    EXPECT_EQ(describe.exitCode, 0);
    EXPECT_EQ(describe.err, warning);
    // The frames command reads the same configuration and says nothing of the number.
    EXPECT_TRUE(runProgrammer({"frames", configuration}).err.empty());
}

// Every list of a configuration filled to its limit goes out as a workbook and
// comes back from it into a configuration without numbers: the Save is the
// same, byte for byte. Where LibreOffice is there, the workbook goes through
// it too, opened and saved as a person would.
TEST_F(Numbers, AWorkbookKeepsEveryNumberOnItsRoundTrip) {
    MemoryFields full;
    fillEveryFieldToItsLimit(full);
    const QString saved = folder.filePath("full.kst");
    saveConfiguration(full, saved.toStdString());
    const QString book = folder.filePath("numbers.xlsx");
    const Finished exported = runProgrammer({"numbers", saved, "-o", book});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // With -o everything goes to the file, so standard output must stay empty.
    EXPECT_TRUE(exported.out.empty());
    // Any other name is CSV, as standard output gets it.
    const QString csv = folder.filePath("numbers.csv");
    ASSERT_EQ(runProgrammer({"numbers", saved, "-o", csv}).exitCode, 0);
    EXPECT_EQ(contentOf(csv).toStdString(), runProgrammer({"numbers", saved}).out);

    // The loop below runs once for the workbook as exported and once more for LibreOffice's copy,
    // if there is one.
    std::vector<QString> books = {book};
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!office.isEmpty()) {
        const QString resaved = folder.filePath("office");
        QProcess process;
        process.start(office,
                      {"-env:UserInstallation=file://" + folder.filePath("profile"), "--headless",
                       "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", resaved, book});
        ASSERT_TRUE(process.waitForFinished(120000));
        books.push_back(QDir(resaved).filePath("numbers.xlsx"));
        // The end of the process does not prove that a file was written, so the file itself is
        // looked for, and LibreOffice's own messages are shown if it is missing.
        ASSERT_TRUE(QFile::exists(books.back())) << process.readAllStandardError().toStdString();
    }
    for (const QString& each : books) {
        SCOPED_TRACE(each.toStdString());
        // Emptying the lists empties the texts tied to their first numbers;
        // those stay in the file as it was saved, so they are put back after.
        MemoryFields stripped;
        // The stripped configuration starts from the saved one, so all that is not a number or
        // tied to one stays equal to it and the final comparison can succeed.
        openConfiguration(stripped, saved.toStdString());
        for (const NamedNumberList& list : namedNumberLists()) {
            replaceNumbers(stripped, list, {});
        }
        const QString current = folder.filePath("stripped.kst");
        // Both rounds use the same names; the file of the first is removed so that each save
        // starts without one.
        QFile::remove(current);
        saveConfiguration(stripped, current.toStdString());
        const Finished imported = runProgrammer({"numbers", current, "--import", each});
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        // "was 0" on each line proves that the lists were really empty before, so the numbers can
        // have come only from the workbook. 8 and 64 are the full lengths of the lists.
        EXPECT_EQ(imported.err, "input1-sms: 8 numbers, was 0\ninput1-call: 8 numbers, was 0\n"
                                "input2-sms: 8 numbers, was 0\ninput2-call: 8 numbers, was 0\n"
                                "status: 8 numbers, was 0\noutput1-ring: 64 numbers, was 0\n"
                                "output2-ring: 64 numbers, was 0\n");
        MemoryFields restored;
        openConfiguration(restored, current.toStdString());
        for (const NumberChain& chain : numberChains()) {
            for (const std::string& text : chain.tiedTexts) {
                // The workbook carries numbers and not these texts, so they are taken from `full`,
                // the configuration that was saved at the start.
                restored.setText(text, full.text(text));
            }
        }
        const QString again = folder.filePath("again.kst");
        QFile::remove(again);
        saveConfiguration(restored, again.toStdString());
        // Both files come from saveConfiguration, so any difference in bytes is a field that the
        // round trip lost or changed.
        EXPECT_EQ(contentOf(again), contentOf(saved));
    }
}

// A list typed into LibreOffice as people type it: the numbers become
// quantities without their "+" or 0, and come back restored.
TEST_F(Numbers, ANumberListTypedIntoLibreOfficeComesBackWhole) {
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    }
    const QString typed = write("typed.csv", "Phone\n+421905000311\n0905000312\n");
    QProcess process;
    // The output folder may be that of the input here, because typed.xlsx and typed.csv differ in
    // their suffix.
    process.start(office, {"-env:UserInstallation=file://" + folder.filePath("profile"),
                           "--headless", "--infilter=CSV:44,34,76,1", "--convert-to",
                           "xlsx:Calc MS Excel 2007 XML", "--outdir", folder.path(), typed});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString book = folder.filePath("typed.xlsx");
    ASSERT_TRUE(QFile::exists(book)) << process.readAllStandardError().toStdString();
    const QString configuration = kst();
    const Finished imported = runProgrammer({"numbers", configuration, "--import", book});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    const std::string at = book.toStdString() + ", line ";
    EXPECT_EQ(imported.err, at + "2: 421905000311 read as +421905000311\n" + at +
                                "3: 905000312 read as 0905000312\n"
                                "output1-ring: 2 numbers, was 2; 2 restored\n");
    EXPECT_EQ(listIn(configuration, "output1-ring"), (Numbers_{"+421905000311", "0905000312"}));
}

} // namespace
