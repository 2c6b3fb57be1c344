#pragma once

#include "core/codepage.h"
#include "core/image.h"

#include <QDateTime>
#include <QPageSize>
#include <QString>
#include <QTextDocument>

class QPagedPaintDevice;

// What a sheet says of itself above the configuration.
struct SheetHeading {
    QString fileName; // the configuration file's name, without its folder; empty for none
    QDateTime date;
    QString note; // the site or the customer; may be empty
};

// The record handed to the customer: a title, the file's name, the date, the
// SHA-256 that the unit log writes for the same configuration, then what the
// dialer does with the image, in describe's words and grouping, as tables.
// The markup is one self-contained HTML5 file; the document laid out from it
// is what is written as PDF or printed.
class HandoverSheet {
public:
    static const QString Title;

    // The configuration's texts are read in `page`.
    HandoverSheet(const ImageTable& table, const SheetHeading& heading, CodePage page);

    const QString& html() const { return html_; }

    // The sheet as a PDF on pages of `page` size, written as writeDocumentFile
    // writes it.
    void writePdf(const QString& path, QPageSize::PageSizeId page, const QString& source = {});

    void print(QPagedPaintDevice& device);

private:
    QString html_;
    QTextDocument document_;
};

// Writes `bytes` as the whole file at `path`, replaced whole (a symbolic link
// keeps leading to it); AppError "Unable to write to <path>". Refused with
// nothing written: `source`, the file the document is made from (the same
// file, or the same path), a file that may not be written (as Save refuses
// it) and a symbolic link that leads to no file.
void writeDocumentFile(const QString& path, const QByteArray& bytes, const QString& source = {});
