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
    QString unit; // the dialer's label or serial; may be empty
    QString port; // the port it was programmed through; empty for none
    // The clock record a unit was sent ("2024-03-03 09:05"); empty for a
    // sheet of no unit, which shows an example of it.
    QString clock;
};

// The record handed to the customer: a title, the file's name, the date, the
// SHA-256 that the unit log writes for the same configuration, then what the
// dialer does with the image, in describe's words and grouping, as tables
// (number lists four positions to a row, each table's heading repeated on
// the pages it goes on to), and boxes for the technician's and the
// customer's signatures and the date. Each page is footed with the file, the
// SHA-256's first digits and "page x of y". The markup is one self-contained
// HTML5 file whose print styles give the same pages; the document laid out
// from it is what is written as PDF or printed.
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
    QString footer_; // each page's foot, before its number
    QTextDocument document_;
};

// Writes `bytes` as the whole file at `path`, replaced whole (a symbolic link
// keeps leading to it); AppError "Unable to write to <path>". Refused with
// nothing written: `source`, the file the document is made from (the same
// file, or the same path), a file that may not be written (as Save refuses
// it) and a symbolic link that leads to no file.
void writeDocumentFile(const QString& path, const QByteArray& bytes, const QString& source = {});
