/*
 * Checks both ways into a table, CSV bytes and zipped workbooks, down to the line number and text
 * of the cells. CSV cases are byte strings given straight to the parser, while workbooks are
 * zipped from XML parts into a temporary folder and read back by path. Results are flattened into
 * pairs of line and texts, so one comparison covers a whole table. In between, the header
 * functions are tried on small rows, and the last test pins the message for each kind of file that
 * is refused.
 */
#include "spreadsheet/table.h"

#include "core/error.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace {

using Cells = std::vector<std::string>;

// Each row as its line and its cells' texts.
std::vector<std::pair<int, Cells>> shape(const Table& table) {
    // Whether a cell was typed as text is dropped here, so tests that care about it look at the
    // cells themselves.
    std::vector<std::pair<int, Cells>> rows;
    for (const Row& row : table) {
        Cells cells;
        for (const Cell& cell : row.cells) {
            cells.push_back(cell.text);
        }
        rows.emplace_back(row.line, cells);
    }
    return rows;
}

// The forms spreadsheets and people write CSV in.
TEST(Csv, ReadsWhatSpreadsheetsWrite) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<int, Cells>> rows;
    };
    const Case cases[] = {
        {"commas, LF",
         "list,position,number\nstatus,1,+421905000311\n",
         {{1, {"list", "position", "number"}}, {2, {"status", "1", "+421905000311"}}}},
        {"semicolons, CR LF, a UTF-8 mark",
         "\xEF\xBB\xBFName;Phone\r\nJan;0905 000 311\r\n",
         {{1, {"Name", "Phone"}}, {2, {"Jan", "0905 000 311"}}}},
        {"tabs beside commas in a cell",
         "1\t0905000311\n2\t\"a, b\"\n",
         {{1, {"1", "0905000311"}}, {2, {"2", "a, b"}}}},
        {"CR alone", "a;b\rc;d\r", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"quotes, separators and line breaks in cells, then the next row's line",
         "Name,Phone\r\n\"Nov\xC3\xA1k, \"\"Jan\"\"\r\nstreet 1\",0905000311\r\n"
         "Eva,0905000312\r\n",
         {{1, {"Name", "Phone"}},
          {2, {"Nov\xC3\xA1k, \"Jan\"\nstreet 1", "0905000311"}},
          {4, {"Eva", "0905000312"}}}},
        {"blank rows left out, their lines counted", "\n\na\n  ,\t\nb\n", {{3, {"a"}}, {5, {"b"}}}},
        {"a last row without its line break", "a,b", {{1, {"a", "b"}}}},
        {"nothing", "", {}},
        {"a mark only", "\xEF\xBB\xBF", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(readCsv(c.bytes)), c.rows);
    }
}

// Excel's "Unicode text": UTF-16 with its mark, tab separated.
TEST(Csv, ReadsUtf16) {
    // The text has a character above U+00FF, so the high bytes are not all zero: U+010C is stored
    // as 0C 01 in little-endian order and as 01 0C in big-endian.
    const std::u16string text = u"Telef\u00f3n\t\u010c\u00edslo\r\nJ\u00e1n\t+421905000311\r\n";
    std::string little = "\xFF\xFE";
    std::string big = "\xFE\xFF";
    // Little-endian without a mark, so the encoding has to be recognised from the bytes
    // themselves.
    std::string unmarked;
    for (const char16_t c : text) {
        little += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        big += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        unmarked += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    }
    // Cells come out in UTF-8 whatever the file used: U+010C becomes C4 8C.
    const std::vector<std::pair<int, Cells>> rows = {{1, {"Telef\xC3\xB3n", "\xC4\x8C\xC3\xADslo"}},
                                                     {2, {"J\xC3\xA1n", "+421905000311"}}};
    EXPECT_EQ(shape(readCsv(little)), rows);
    EXPECT_EQ(shape(readCsv(big)), rows);
    EXPECT_EQ(shape(readCsv(unmarked)), rows);
}

TEST(Csv, TheSeparatorGivenIsTheOneUsed) {
    // With a separator given nothing is guessed, and the other sign stays part of the cell's text.
    EXPECT_EQ(shape(readCsv("a;b,c\n", {';'})),
              (std::vector<std::pair<int, Cells>>{{1, {"a", "b,c"}}}));
    EXPECT_EQ(shape(readCsv("a;b,c\n", {','})),
              (std::vector<std::pair<int, Cells>>{{1, {"a;b", "c"}}}));
}

TEST(Headers, AreComparedWithoutCaseOrDiacritics) {
    // Outer blanks go, letters become small and lose their marks; blanks and hyphens inside a name
    // stay.
    EXPECT_EQ(foldedName("  Telef\xC3\xB3n "), "telefon");
    EXPECT_EQ(foldedName("\xC4\x8C\xC3\x8DSLO"), "cislo");
    EXPECT_EQ(foldedName("Phone 1 - Value"), "phone 1 - value");
    const Row header{1, {{"Name"}, {"TELEFÓN"}, {"E-mail"}}};
    // The result counts from 0, so the second column is 1. The wanted names are given in their
    // folded form.
    EXPECT_EQ(columnNamed(header, {"telefon", "mobil"}), 1u);
    EXPECT_EQ(columnNamed(header, {"number"}), std::nullopt);
    // Two columns that could be meant: neither is taken.
    EXPECT_EQ(columnNamed(Row{1, {{"Phone"}, {"Mobil"}}}, {"phone", "mobil"}), std::nullopt);

    // Marks a cell as data. A first row with such a cell, like "Jan,0905", is no header.
    const auto digit = [](const Cell& cell) {
        return cell.text.find_first_of("0123456789") != std::string::npos;
    };
    const HeadedTable headed = splitHeader(readCsv("Name,Phone\nJan,0905\n"), digit);
    ASSERT_TRUE(headed.header);
    EXPECT_EQ(headed.header->cells[1].text, "Phone");
    ASSERT_EQ(headed.rows.size(), 1u);
    EXPECT_EQ(headed.rows[0].line, 2);
    EXPECT_FALSE(splitHeader(readCsv("Jan,0905\n"), digit).header);
    EXPECT_FALSE(splitHeader({}, digit).header);
}

class Workbook : public ::testing::Test {
protected:
    QTemporaryDir folder;

    // A workbook of the parts given, as a spreadsheet program zips them.
    QString workbook(const std::map<QString, QByteArray>& parts) {
        // The name is the same on each call, so a second workbook in one test takes the place of
        // the first.
        const QString path = folder.filePath(QStringLiteral("list.xlsx"));
        QuaZip zip(path);
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to
        // return a path.
        EXPECT_TRUE(zip.open(QuaZip::mdCreate));
        for (const auto& [name, data] : parts) {
            QuaZipFile file(&zip);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
            file.write(data);
            // A zip takes one open entry at a time, so each part is closed before the next begins.
            file.close();
        }
        // Closing writes the zip's directory of entries, without which the file could not be read
        // back.
        zip.close();
        return path;
    }
};

// Opens a sheet up to its rows, so that a test writes just the rows between this and SheetEnd.
const QByteArray SheetStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                              "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                              "<sheetData>";
const QByteArray SheetEnd = "</sheetData></worksheet>";

TEST_F(Workbook, ReadsTheFirstSheetsTextAndNumberCells) {
    // The first sheet listed has the id rId7, which leads to sheet2.xml. Going by the file number
    // or by the order of the relationships would give "wrong sheet". The shared strings count from
    // 0: number 1 is two runs to be joined, with the phonetic hint left out.
    const QString path = workbook({
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Zoznam\" sheetId=\"1\" r:id=\"rId7\"/>"
         "<sheet name=\"Other\" sheetId=\"2\" r:id=\"rId8\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId8\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId7\" Target=\"worksheets/sheet2.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml",
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<si><t>number</t></si><si><r><t>+421 </t></r><r><t>905000311</t></r>"
         "<rPh><t>phonetic</t></rPh></si><si><t>Telef\xC3\xB3n</t></si></sst>"},
        {"xl/worksheets/sheet1.xml", SheetStart +
                                         "<row r=\"1\"><c t=\"inlineStr\"><is><t>wrong "
                                         "sheet</t></is></c></row>" +
                                         SheetEnd},
        {"xl/worksheets/sheet2.xml",
         SheetStart +
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
             "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\"><v>421905000312</v></c>"
             "<c r=\"C3\" t=\"n\"><v>4.21905000313E+11</v></c></row>"
             "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>0905000314</t></is></c>"
             "<c r=\"B4\" t=\"str\"><f>A4</f><v>0905000314</v></c><c r=\"C4\"><v>1.5</v></c></row>"
             "<row r=\"5\"><c r=\"A5\" t=\"s\"><v>9</v></c></row>" +
             SheetEnd},
    });
    const Table table = readWorkbook(path);
    // Row 5 points at shared string 9 where there are three, so it holds no text and is left out
    // like a blank row.
    ASSERT_EQ(table.size(), 3u);
    // Cells go by their reference: with A1 and C1 given, an empty cell fills B. The number
    // 4.21905000313E+11 is written out as 421905000313, while 1.5 keeps its fraction.
    EXPECT_EQ(shape(table), (std::vector<std::pair<int, Cells>>{
                                {1, {"number", "", "Telef\xC3\xB3n"}},
                                {3, {"+421 905000311", "421905000312", "421905000313"}},
                                {4, {"0905000314", "0905000314", "1.5"}}}));
    EXPECT_TRUE(table[1].cells[0].typedAsText);
    EXPECT_FALSE(table[1].cells[1].typedAsText);
    EXPECT_FALSE(table[1].cells[2].typedAsText);
    EXPECT_TRUE(table[2].cells[0].typedAsText);
    EXPECT_TRUE(table[2].cells[1].typedAsText);
    // Read by its name as well.
    EXPECT_EQ(shape(readTable(path)), shape(table));
}

TEST_F(Workbook, WhatCannotBeReadSaysWhy) {
    // Gives "read" when nothing is thrown, so a file accepted by mistake shows up as a wrong
    // message.
    const auto message = [](const QString& path) {
        try {
            readTable(path);
        } catch (const AppError& error) {
            return std::string(error.what());
        }
        return std::string("read");
    };
    const QString missing = folder.filePath("missing.xlsx");
    EXPECT_EQ(message(missing),
              "Unable to read " + missing.toStdString() + " (No such file or directory)");
    EXPECT_EQ(message(folder.path()),
              "Unable to read " + folder.path().toStdString() + " (Is a directory)");
    // Neither waited for like a pipe, nor read when larger than a list can be.
    const QString fifo = folder.filePath("fifo.csv");
    // Opening a pipe for reading blocks until someone writes to it, so it has to be recognised
    // before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(message(fifo), "Unable to read " + fifo.toStdString() + " (not a regular file)");
    const QString large = folder.filePath("large.csv");
    QFile sparse(large);
    // One byte over 67108864. The file is only stretched, not written, so the test moves no 64 MiB
    // of data.
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize((64 << 20) + 1));
    sparse.close();
    EXPECT_EQ(message(large),
              "Unable to read " + large.toStdString() + " (larger than the 64 MiB a list may be)");
    const QString text = folder.filePath("text.xlsx");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Good CSV under a workbook's name: the ending decides how it is read, and there is no falling
    // back to CSV.
    file.write("list,position,number\n");
    file.close();
    EXPECT_EQ(message(text), text.toStdString() + " is no workbook (.xlsx) that can be read");
    // A sound zip without the workbook part, which is told apart from a file that is no zip at
    // all.
    EXPECT_EQ(message(workbook({{"xl/other.xml", "<a/>"}})),
              folder.filePath("list.xlsx").toStdString() +
                  " is no workbook (.xlsx) that can be read: it holds no sheet");
}

} // namespace
