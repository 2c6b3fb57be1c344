#pragma once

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
};

// The record handed to the customer: a title, the file's name, the date, the
// SHA-256 that the unit log writes for the same configuration, then what the
// dialer does with the image, in describe's words and grouping, as tables.
// The markup is one self-contained HTML5 file; the document laid out from it
// is what is written as PDF or printed.
class HandoverSheet {
public:
    static const QString Title;

    HandoverSheet(const ImageTable& table, const SheetHeading& heading);

    const QString& html() const { return html_; }

    // The sheet as a PDF on pages of `page` size, the file replaced whole;
    // AppError "Unable to write to <path>".
    void writePdf(const QString& path, QPageSize::PageSizeId page);

    void print(QPagedPaintDevice& device);

private:
    QString html_;
    QTextDocument document_;
};

// Writes `bytes` as the whole file at `path`; AppError "Unable to write to <path>".
void writeDocumentFile(const QString& path, const QByteArray& bytes);
