#include "handoversheet.h"

#include "digest.h"

#include "core/describe.h"
#include "core/error.h"
#include "store/filereplace.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>

#include <optional>
#include <sys/stat.h>

namespace {

// Inline, so the file needs nothing beside it; the document's layout reads
// the same rules.
const char* const Style =
    R"(body { font-family: "Liberation Sans", Arial, sans-serif; font-size: 10pt; }
h1 { font-size: 16pt; margin-bottom: 6px; }
h2 { font-size: 12pt; margin-top: 18px; margin-bottom: 6px; }
h3 { font-size: 10pt; margin-top: 8px; margin-bottom: 3px; }
p { margin-top: 2px; margin-bottom: 2px; }
table { border-collapse: collapse; margin-bottom: 6px; }
th, td { border: 1px solid #777777; padding: 2px 6px; text-align: left; vertical-align: top; }
th { font-weight: bold; background-color: #eeeeee; white-space: nowrap; }
td.position { text-align: right; }
.digest { font-family: "Liberation Mono", monospace; font-size: 8pt; white-space: nowrap; }
)";

QString escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

QString row(const QString& head, const QString& cell, const QString& cellClass = {}) {
    const QString open = cellClass.isEmpty() ? QStringLiteral("<td>")
                                             : QStringLiteral("<td class=\"%1\">").arg(cellClass);
    return QStringLiteral("<tr><th>%1</th>%2%3</td></tr>\n").arg(head, open, cell);
}

// A list of numbers: its count at the head, then one row per entry filled in.
QString listHtml(const DescribedLine& line) {
    QString out = QStringLiteral("<h3>%1: %2 of %3%4</h3>\n")
                      .arg(escaped(line.label))
                      .arg(line.entries.size())
                      .arg(line.capacity)
                      .arg(escaped(line.note));
    if (line.entries.empty()) {
        return out + QStringLiteral("<p>none</p>\n");
    }
    out += QStringLiteral("<table>\n<tr><th>Position</th><th>Number</th></tr>\n");
    for (const DescribedEntry& entry : line.entries) {
        out += QStringLiteral("<tr><td class=\"position\">%1</td><td>%2</td></tr>\n")
                   .arg(entry.position)
                   .arg(escaped(entry.text));
    }
    return out + QStringLiteral("</table>\n");
}

// A section: its heading, then its lines in describe's order, values that
// follow each other in one table.
QString sectionHtml(const DescribedSection& section) {
    QString out = QStringLiteral("<h2>%1</h2>\n").arg(escaped(section.heading));
    bool inTable = false;
    for (const DescribedLine& line : section.lines) {
        if (inTable && line.isList) {
            out += QStringLiteral("</table>\n");
        } else if (!inTable && !line.isList) {
            out += QStringLiteral("<table>\n");
        }
        inTable = !line.isList;
        out += line.isList ? listHtml(line)
                           : row(escaped(line.label), escaped(valuesText(line) + line.note));
    }
    return inTable ? out + QStringLiteral("</table>\n") : out;
}

QString sheetHtml(const ImageTable& table, const SheetHeading& heading, CodePage page) {
    QString out = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                                 "<meta charset=\"utf-8\"/>\n<title>%1</title>\n"
                                 "<style>\n%2</style>\n</head>\n<body>\n<h1>%1</h1>\n")
                      .arg(HandoverSheet::Title, QString::fromLatin1(Style));
    if (!heading.note.isEmpty()) {
        out += QStringLiteral("<p class=\"note\">%1</p>\n").arg(heading.note.toHtmlEscaped());
    }
    out += QStringLiteral("<table>\n") +
           row(QStringLiteral("File"), escaped(orNone(heading.fileName.toStdString()))) +
           row(QStringLiteral("Date"), heading.date.toString(QStringLiteral("yyyy-MM-dd HH:mm"))) +
           row(QStringLiteral("SHA-256"), QString::fromStdString(configurationDigest(table)),
               QStringLiteral("digest")) +
           QStringLiteral("</table>\n");
    for (const DescribedSection& section : describedImage(table, page)) {
        out += sectionHtml(section);
    }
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
    : html_(sheetHtml(table, heading, page)) {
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
    document_.print(&device);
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
