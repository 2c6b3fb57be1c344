/*
 * Lays out a copy of a document for the target device and paints it page by page, with a footer in
 * a strip kept free at the bottom. The layout is one tall column, so each page shows a window of
 * it, moved up by whole page heights. Layout, clip and foot are all measured in device units.
 */
#include "pagedprint.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>

#include <memory>

namespace {

// The foot's type, and the room it takes under the text.
constexpr double FooterPoints = 7.5;
constexpr double FooterGapPoints = 6;

} // namespace

void printPaged(const QTextDocument& document, const QString& footer, QPagedPaintDevice& device) {
    const std::unique_ptr<QTextDocument> pages(document.clone());
    pages->documentLayout()->setPaintDevice(&device);
    // A point is 1/72 inch: at 1200 dpi the 6-point gap becomes 100 device units.
    const double pointsToDevice = device.logicalDpiY() / 72.0;
    QFont footFont(document.defaultFont());
    footFont.setPointSizeF(FooterPoints);
    const QFontMetricsF foot(footFont, &device);
    const double footHeight = foot.height() + FooterGapPoints * pointsToDevice;

    const QRectF body(0, 0, device.width(), device.height()); // within the margins
    pages->setPageSize(QSizeF(body.width(), body.height() - footHeight));
    const double pageHeight = pages->pageSize().height();
    const int count = pages->pageCount();

    QPainter painter(&device);
    for (int page = 0; page < count; ++page) {
        // The painter starts on the device's first page, so a new one is needed only from the
        // second on.
        if (page > 0) {
            device.newPage();
        }
        painter.save();
        painter.translate(0, -page * pageHeight);
        const QRectF shown(0, page * pageHeight, body.width(), pageHeight);
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        pages->documentLayout()->draw(&painter, context);
        // Drops the shift and the clip, which would otherwise hide the foot below the text.
        painter.restore();

        painter.setFont(footFont);
        const QRectF footRect(0, body.height() - foot.height(), body.width(), foot.height());
        painter.drawText(footRect, Qt::AlignLeft | Qt::AlignBottom, footer);
        painter.drawText(footRect, Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("page %1 of %2").arg(page + 1).arg(count));
    }
}
