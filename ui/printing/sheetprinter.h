#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrintDialog;
class QWidget;

// Printing through the desktop's print dialog: what the print module offers
// the window. The module alone links Qt Print Support; the window loads it
// the first time the user prints.
class SheetPrinter {
public:
    // Runs the print dialog and says whether the user chose to print.
    using DialogRunner = std::function<bool(QPrintDialog&)>;
    // Paints the document on the chosen printer.
    using Paint = std::function<void(QPagedPaintDevice&)>;

    virtual ~SheetPrinter() = default;

    // Asks through the print dialog over `window` where and how to print the
    // document named `name` on a high-resolution printer, and paints it there
    // when the user chooses to print. `run` runs the dialog; an empty one
    // shows it modally.
    virtual void print(QWidget& window, const QString& name, const Paint& paint,
                       const DialogRunner& run) = 0;
};

#define SheetPrinter_iid "sk.kestrin.TarvikProgrammer.SheetPrinter/1"
Q_DECLARE_INTERFACE(SheetPrinter, SheetPrinter_iid)
