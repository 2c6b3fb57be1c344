// The print module: the print dialog and the printer behind SheetPrinter.

#include "sheetprinter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QtPlugin>

namespace {

// The interface id in the metadata and Q_INTERFACES let the loading program cast the plugin's
// object to SheetPrinter.
class DialogSheetPrinter : public QObject, public SheetPrinter {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SheetPrinter_iid)
    Q_INTERFACES(SheetPrinter)

public:
    void print(QWidget& window, const QString& name, const Paint& paint,
               const DialogRunner& run) override {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(name);
        QPrintDialog dialog(&printer, &window);
        // The dialog stores the user's choices in `printer`, so painting has to follow it.
        const bool chosen = run ? run(dialog) : dialog.exec() == QDialog::Accepted;
        if (chosen) {
            paint(printer);
        }
    }
};

} // namespace

#include "sheetprintermodule.moc"
