#include "handoversheet.h"

#include "digest.h"
#include "pagedprint.h"

#include "core/describe.h"
#include "core/error.h"
#include "store/filereplace.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>

#include <algorithm>
#include <optional>
#include <sys/stat.h>

namespace {

// Inline, so the file needs nothing beside it; the document's layout reads
// the same rules. A browser printing the file gets the same pages: the
// table headers repeat after a break, a row is never cut, and each page is
// footed as the PDF's pages are.
const char* const Style =
    R"(body { font-family: "Liberation Sans", Arial, sans-serif; font-size: 9pt; }
h1 { font-size: 14pt; margin-top: 0px; margin-bottom: 4px; }
p { margin-top: 2px; margin-bottom: 2px; }
table { border-collapse: collapse; margin-top: 6px; margin-bottom: 0px; width: 100%; }
th, td { border: 1px solid #777777; padding: 1px 4px; text-align: left; vertical-align: top;
         overflow-wrap: anywhere; word-break: break-word; }
th { font-weight: bold; background-color: #eeeeee; }
th.section { font-size: 11pt; background-color: #d8d8d8; }
th.list { background-color: #e8e8e8; }
td.position, th.position { text-align: right; }
td.signature { height: 36pt; }
.digest { font-family: "Liberation Mono", monospace; font-size: 8pt; }
@page { size: A4; margin: 15mm 15mm 20mm 15mm;
        @bottom-left { content: "%1"; font-size: 7pt; }
        @bottom-right { content: "page " counter(page) " of " counter(pages); font-size: 7pt; } }
@media print { thead { display: table-header-group; } tr { break-inside: avoid; }
               table.signatures { break-inside: avoid; } }
)";

// The SHA-256's first hexadecimal digits, as each page's foot shows them.
constexpr int DigestPrefix = 16;

// `text` as a CSS string's content: quotes, backslashes and what could end
// the style element escaped.
QString cssString(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c.unicode() < 0x20) {
            out += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
        } else {
            out += c;
        }
    }
    return out;
}

// What each page's foot says before its number: the file and the SHA-256's
// first digits.
QString footerText(const ImageTable& table, const SheetHeading& heading) {
    return QStringLiteral("%1 \u00b7 SHA-256 %2")
        .arg(QString::fromStdString(orNone(heading.fileName.toStdString())),
             QString::fromStdString(configurationDigest(table)).left(DigestPrefix));
}

// Number lists take up to this many position-and-number pairs side by side.
constexpr int ListColumns = 4;
// A section's tables and a list's columns span this many cells.
constexpr int TableCells = ListColumns * 2;

// Takes UTF-8. Text from outside the markup goes through here or toHtmlEscaped before it is put
// into a template.
QString escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// A row of a label and its value across the rest of the table.
QString row(const QString& head, const QString& cell, const QString& cellClass = {}) {
    const QString open =
        cellClass.isEmpty()
            ? QStringLiteral("<td colspan=\"%1\">").arg(TableCells - 1)
            : QStringLiteral("<td colspan=\"%1\" class=\"%2\">").arg(TableCells - 1).arg(cellClass);
    return QStringLiteral("<tr><th width=\"26%\">%1</th>%2%3</td></tr>\n").arg(head, open, cell);
}

// The head of a table: `heading` over the whole width (a section's title or
// a list's), repeated on each page the table goes on to, and so kept with
// the table's first rows.
QString tableHead(const QString& heading, const QString& headClass, const QString& more = {}) {
    return QStringLiteral(
               "<table width=\"100%\" cellspacing=\"0\">\n<thead>\n<tr><th colspan=\"%1\" "
               "class=\"%2\">%3</th></tr>\n%4</thead>\n")
        .arg(TableCells)
        .arg(headClass, heading, more);
}

// A list of numbers: its count in its heading, then its entries filled in,
// row by row, up to four position-and-number pairs to a row.
QString listHtml(const DescribedLine& line, const QString& sectionHeading) {
    const QString heading = QStringLiteral("%1: %2 of %3%4")
                                .arg(escaped(line.label))
                                .arg(line.entries.size())
                                .arg(line.capacity)
                                .arg(escaped(line.note));
    QString head = sectionHeading.isEmpty()
                       ? QString()
                       : QStringLiteral("<tr><th colspan=\"%1\" class=\"list\">%2</th></tr>\n")
                             .arg(TableCells)
                             .arg(heading);
    if (line.entries.empty()) {
        return tableHead(sectionHeading.isEmpty() ? heading : sectionHeading,
                         sectionHeading.isEmpty() ? QStringLiteral("list")
                                                  : QStringLiteral("section"),
                         head) +
               QStringLiteral("<tr><td colspan=\"%1\">none</td></tr>\n</table>\n").arg(TableCells);
    }
    for (int column = 0; column < ListColumns; ++column) {
        head += column == 0 ? QStringLiteral("<tr>") : QString();
        head += QStringLiteral("<th class=\"position\" width=\"7%\">Pos.</th>"
                               "<th width=\"18%\">Number</th>");
    }
    head += QStringLiteral("</tr>\n");
    QString out = tableHead(
        sectionHeading.isEmpty() ? heading : sectionHeading,
        sectionHeading.isEmpty() ? QStringLiteral("list") : QStringLiteral("section"), head);
    const std::size_t count = line.entries.size();
    for (std::size_t first = 0; first < count; first += ListColumns) {
        out += QStringLiteral("<tr>");
        for (std::size_t at = first; at < first + ListColumns; ++at) {
            out += at < count ? QStringLiteral("<td class=\"position\">%1</td><td>%2</td>")
                                    .arg(line.entries[at].position)
                                    .arg(escaped(line.entries[at].text))
                              : QStringLiteral("<td></td><td></td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    return out + QStringLiteral("</table>\n");
}

// A line of values: one row, or with named values (on and off) a row each.
QString valueRows(const DescribedLine& line) {
    const bool named = std::ranges::any_of(
        line.values, [](const DescribedValue& value) { return !value.name.empty(); });
    if (!named) {
        return row(escaped(line.label), escaped(valuesText(line) + line.note));
    }
    QString rows;
    for (const DescribedValue& value : line.values) {
        rows += row(escaped(line.label + ", " + value.name), escaped(orNone(value.text)));
    }
    return line.note.empty() ? rows : rows + row(escaped(line.label), escaped(line.note));
}

// A section: its lines in describe's order, values that follow each other
// in one table; its heading heads its first table (or stands alone).
QString sectionHtml(const DescribedSection& section, const std::string& sectionHeading) {
    QString heading = escaped(sectionHeading);
    if (section.lines.empty()) {
        return tableHead(heading, QStringLiteral("section")) + QStringLiteral("</table>\n");
    }
    QString out;
    bool inTable = false;
    for (const DescribedLine& line : section.lines) {
        if (inTable && line.isList) {
            out += QStringLiteral("</table>\n");
        }
        if (line.isList) {
            out += listHtml(line, heading);
        } else {
            if (!inTable) {
                out += heading.isEmpty()
                           ? QStringLiteral("<table width=\"100%\" cellspacing=\"0\">\n")
                           : tableHead(heading, QStringLiteral("section"));
            }
            out += valueRows(line);
        }
        inTable = !line.isList;
        heading.clear();
    }
    return inTable ? out + QStringLiteral("</table>\n") : out;
}

QString sheetHtml(const ImageTable& table, const SheetHeading& heading, CodePage page) {
    QString out = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                                 "<meta charset=\"utf-8\"/>\n<title>%1</title>\n"
                                 "<style>\n%2</style>\n</head>\n<body>\n<h1>%1</h1>\n")
                      .arg(HandoverSheet::Title,
                           QString::fromLatin1(Style).arg(cssString(footerText(table, heading))));
    if (!heading.note.isEmpty()) {
        out += QStringLiteral("<p class=\"note\">%1</p>\n").arg(heading.note.toHtmlEscaped());
    }
    out += QStringLiteral("<table width=\"100%\" cellspacing=\"0\">\n") +
           row(QStringLiteral("File"), escaped(orNone(heading.fileName.toStdString())));
    if (!heading.unit.isEmpty()) {
        out += row(QStringLiteral("Unit"), heading.unit.toHtmlEscaped());
    }
    if (!heading.port.isEmpty()) {
        out += row(QStringLiteral("Port"), heading.port.toHtmlEscaped());
    }
    out += row(QStringLiteral("Date"), heading.date.toString(QStringLiteral("yyyy-MM-dd HH:mm"))) +
           row(QStringLiteral("SHA-256"), QString::fromStdString(configurationDigest(table)),
               QStringLiteral("digest")) +
           QStringLiteral("</table>\n");
    for (const DescribedSection& section : describedImage(table, page)) {
        // A unit's sheet says the clock it was sent, not an example.
        const bool sentClock = section.title == "Clock" && !heading.clock.isEmpty();
        out += sectionHtml(section,
                           sentClock ? "Clock: set to " + heading.clock.toStdString() + " when sent"
                                     : section.heading);
    }
    out += QStringLiteral(
        "<table class=\"signatures\" width=\"100%\" cellspacing=\"0\">\n<thead>\n<tr><th "
        "width=\"40%\">"
        "Technician's signature</th><th width=\"40%\">Customer's signature</th>"
        "<th width=\"20%\">Date</th></tr>\n</thead>\n<tr><td "
        "class=\"signature\"><br/><br/><br/></td>"
        "<td class=\"signature\"></td><td class=\"signature\"></td></tr>\n</table>\n");
    return out + QStringLiteral("</body>\n</html>\n");
}

// Why a document may not be written at `path`, made from `source`.
std::optional<Failure::Kind> documentRefusal(const QString& path, const QString& source) {
    const std::string name = QFile::encodeName(path).toStdString();
    struct stat target {};
    const bool exists = ::stat(name.c_str(), &target) == 0;
    if (!source.isEmpty()) {
        struct stat from {};
        const bool sameFile = exists && ::stat(QFile::encodeName(source).constData(), &from) == 0 &&
                              from.st_dev == target.st_dev && from.st_ino == target.st_ino;
        if (sameFile ||
            QFileInfo(path).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) {
            return Failure::Kind::OutputIsSource;
        }
    }
    struct stat link {};
    if (!exists && ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        return Failure::Kind::DanglingLink;
    }
    if (exists && !isWritableFile(name)) {
        return Failure::Kind::ReadOnlyFile;
    }
    return std::nullopt;
}

} // namespace

const QString HandoverSheet::Title = QStringLiteral("Tarvik dialer configuration");

HandoverSheet::HandoverSheet(const ImageTable& table, const SheetHeading& heading, CodePage page)
    : html_(sheetHtml(table, heading, page)), footer_(footerText(table, heading)) {
    document_.setHtml(html_);
    document_.setMetaInformation(QTextDocument::DocumentTitle, Title);
}

void HandoverSheet::writePdf(const QString& path, QPageSize::PageSizeId page,
                             const QString& source) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setTitle(Title);
        writer.setCreator(QStringLiteral("tarvik-programmer"));
        writer.setPageSize(QPageSize(page));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        print(writer);
    }
    writeDocumentFile(path, pdf.data(), source);
}

void HandoverSheet::print(QPagedPaintDevice& device) {
    printPaged(document_, footer_, device);
}

void writeDocumentFile(const QString& path, const QByteArray& bytes, const QString& source) {
    const std::string name = QFile::encodeName(path).toStdString();
    if (const std::optional<Failure::Kind> refusal = documentRefusal(path, source)) {
        throw AppError(Failure{*refusal, name});
    }
    const WriteOutcome outcome = replaceFile(
        name, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!outcome) {
        throw AppError(Failure{Failure::Kind::FileWrite, name, outcome.error});
    }
}
