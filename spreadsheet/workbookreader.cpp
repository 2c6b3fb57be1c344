/*
 * Turns the bytes of an .xlsx archive into table rows. The shared strings are loaded first, then
 * the first sheet is found through the workbook part and its relations, and one pass over the
 * sheet's XML builds the rows, looking up text cells in those strings. The helpers for a cell or a
 * text move the caller's own XML reader to the end of the element it stands on, so the caller's
 * loop carries on behind it. Malformed XML ends a loop just as the end of the document does, and
 * what was read until then is the result.
 */
#include "workbookreader.h"

#include "core/error.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>
#include <QDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

// The parts of a workbook this reader looks at.
const QString WorkbookPart = QStringLiteral("xl/workbook.xml");
const QString RelationsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
const QString SharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
const QString FirstSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
// What a part of a list's workbook may unpack to.
constexpr qint64 MaxPartBytes = 256 << 20;

// A part of the open workbook, or nothing when it has none of that name.
// `path` names the workbook in messages.
std::optional<QByteArray> part(QuaZip& zip, const QString& name, const std::string& path) {
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive)) {
        return std::nullopt;
    }
    QuaZipFile file(&zip);
    // A part that is there but cannot be opened counts as absent, so the callers fall back or
    // report a missing sheet the same way for both.
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // A part that unpacks to far more than any list is a mistake, or a bomb.
    if (file.usize() > MaxPartBytes) {
        throw AppError(path + " is no workbook (.xlsx) that can be read: " + name.toStdString() +
                       " is larger than a list can be");
    }
    // The size tested above is the one the archive states; this limit bounds what is really
    // unpacked, whatever was stated.
    return file.read(MaxPartBytes);
}

// The text of every <t> in the element the reader stands on, up to its end;
// phonetic guides (<rPh>) left out.
QString textsWithin(QXmlStreamReader& xml) {
    QString text;
    // Kept as a copy, because the reader's own name changes with each step and this one is needed
    // to recognise the closing tag. Text split into formatted runs is joined: runs "ab" and "cd"
    // give "abcd".
    const QString element = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("rPh")) {
            ++phonetic;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("rPh")) {
            --phonetic;
        } else if (xml.isStartElement() && xml.name() == QLatin1String("t") && phonetic == 0) {
            text += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == element) {
            break;
        }
    }
    return text;
}

// Cells refer to these strings by position, so an si element without text still adds an empty
// entry; leaving it out would shift every string after it.
std::vector<std::string> sharedStrings(const QByteArray& data) {
    std::vector<std::string> strings;
    for (QXmlStreamReader xml(data); !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            strings.push_back(textsWithin(xml).toStdString());
        }
    }
    return strings;
}

// The first sheet's part, as the workbook and its relations name it.
QString firstSheetPart(QuaZip& zip, const std::string& path) {
    // The first sheet element carries only a relation id, and the relations map that id to a part.
    // When either part is missing, or no relation has the id, the usual name of the first sheet is
    // used.
    const auto workbook = part(zip, WorkbookPart, path);
    const auto relations = part(zip, RelationsPart, path);
    if (!workbook || !relations) {
        return FirstSheetPart;
    }
    QString id;
    for (QXmlStreamReader xml(*workbook); !xml.atEnd() && id.isEmpty();) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("sheet")) {
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                // This compares the name without its namespace prefix, so r:id matches whatever
                // prefix the file declares, while sheetId does not.
                if (attribute.name() == QLatin1String("id")) {
                    id = attribute.value().toString();
                }
            }
        }
    }
    for (QXmlStreamReader xml(*relations); !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("Relationship") &&
            xml.attributes().value(QLatin1String("Id")) == id) {
            const QString target = xml.attributes().value(QLatin1String("Target")).toString();
            // A target starting with a slash counts from the archive's root, any other from the xl
            // folder: "/xl/worksheets/sheet2.xml" and "worksheets/sheet2.xml" both become
            // "xl/worksheets/sheet2.xml".
            return target.startsWith('/') ? target.mid(1)
                                          : QDir::cleanPath(QStringLiteral("xl/") + target);
        }
    }
    return FirstSheetPart;
}

// The column of a cell reference ("C12" is 2), or nothing without letters.
std::optional<std::size_t> columnOf(QStringView reference) {
    std::size_t column = 0;
    qsizetype letters = 0;
    for (; letters < reference.size() && reference[letters].isLetter(); ++letters) {
        // Letters count from A = 1, as there is no zero digit, and the 1 is taken off at the end.
        // For "AB7", A gives 1, B gives 1 * 26 + 2 = 28, and the column is 27.
        column = column * 26 +
                 static_cast<std::size_t>(reference[letters].toUpper().unicode() - 'A' + 1);
    }
    return letters == 0 ? std::nullopt : std::optional(column - 1);
}

// A number cell's value as a person reads it: a whole number's digits
// ("4.21905000311E+11" is "421905000311"), anything else as stored.
std::string numberText(const QString& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Below 1e15 a double holds every whole number exactly and the cast to long long cannot
    // overflow. So "12.0" becomes "12", while "2.50", "1E+20" and an empty value stay as stored.
    if (ok && std::floor(number) == number && std::fabs(number) < 1e15) {
        return QString::number(static_cast<long long>(number)).toStdString();
    }
    return value.toStdString();
}

Cell cellWithin(QXmlStreamReader& xml, const std::vector<std::string>& strings) {
    // Read before the loop moves the reader on, since the attributes belong to the start tag it
    // stands on now.
    const QString type = xml.attributes().value(QLatin1String("t")).toString();
    Cell cell;
    QString value;
    bool inline_ = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
            value = xml.readElementText();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("is")) {
            value = textsWithin(xml);
            inline_ = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            break;
        }
    }
    // The value of a shared string cell is an index into `strings`. One that is no number or lies
    // past the end gives an empty text cell instead of an error.
    if (type == QLatin1String("s")) {
        bool ok = false;
        const qulonglong index = value.toULongLong(&ok);
        cell = {ok && index < strings.size() ? strings[index] : std::string(), true};
    } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") || inline_) {
        cell = {value.toStdString(), true};
    } else if (type == QLatin1String("n") || type.isEmpty()) {
        cell = {numberText(value), false};
    } else {
        cell = {value.toStdString(), false}; // a boolean or an error value
    }
    return cell;
}

Table sheetRows(const QByteArray& data, const std::vector<std::string>& strings) {
    Table table;
    QXmlStreamReader xml(data);
    int rowNumber = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int number = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            // A row without a usable number follows on from the one before: after row 5 it is row
            // 6.
            rowNumber = ok ? number : rowNumber + 1;
            table.push_back(Row{rowNumber, {}});
        } else if (xml.isStartElement() && xml.name() == QLatin1String("c") && !table.empty()) {
            std::vector<Cell>& cells = table.back().cells;
            // A cell without a reference goes behind the last one. Sheets may leave empty cells
            // out, so a row with only A1 and D1 gets four cells, the middle two empty.
            const std::size_t column =
                columnOf(xml.attributes().value(QLatin1String("r"))).value_or(cells.size());
            Cell cell = cellWithin(xml, strings);
            // Without this bound, a reference with many letters would make the resize below ask
            // for a huge row; such a cell is dropped.
            if (column < (1u << 14)) { // a sheet's 16,384 columns
                // The maximum keeps cells already read when a later one stands further left.
                cells.resize(std::max(cells.size(), column + 1));
                cells[column] = std::move(cell);
            }
        }
    }
    // Done after the pass, so blank rows still count in the numbering and the rows kept have their
    // own numbers, with gaps. A row with no cells at all goes too.
    std::erase_if(table, [](const Row& row) {
        return std::ranges::all_of(row.cells, [](const Cell& cell) {
            return cell.text.find_first_not_of(" \t") == std::string::npos;
        });
    });
    return table;
}

} // namespace

Table workbookRows(QByteArray bytes, const std::string& name) {
    // The buffer reads from `bytes` without copying it, and the archive reads from the buffer, so
    // they are declared in this order and destroyed in the reverse one.
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        throw AppError(name + " is no workbook (.xlsx) that can be read");
    }
    std::vector<std::string> strings;
    if (const auto shared = part(zip, SharedStringsPart, name)) {
        strings = sharedStrings(*shared);
    }
    const auto sheet = part(zip, firstSheetPart(zip, name), name);
    if (!sheet) {
        throw AppError(name + " is no workbook (.xlsx) that can be read: it holds no sheet");
    }
    return sheetRows(*sheet, strings);
}
