#pragma once

#include <QString>

class QPagedPaintDevice;
class QTextDocument;

// Prints `document` on `device`'s pages within its margins, each page footed
// with `footer` on the left and "page x of y" on the right, under the text.
// The document itself is left as it was: a copy is laid out for the device.
void printPaged(const QTextDocument& document, const QString& footer, QPagedPaintDevice& device);
