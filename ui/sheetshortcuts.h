#pragma once

#include "core/image.h"
#include "ui/configurationdialogs.h"
#include "ui/printmodule.h"

#include <QObject>

#include <functional>

// The handover sheet from the window, with no control of its own: Ctrl+P
// prints it through the desktop's print dialog, Ctrl+Shift+P saves it as PDF
// through a save dialog. The image is built as Send builds it; a build that
// fails, a print module that does not load, or a file that cannot be written,
// raises the window's error box. The print module is looked for in
// `printModuleFolders` (see PrintModule).
class SheetShortcuts : public QObject {
public:
    using Build = std::function<void(ImageTable&)>;
    // Runs the print dialog and says whether the user chose to print.
    using PrintRunner = SheetPrinter::DialogRunner;

    SheetShortcuts(QWidget& window, const ConfigurationDialogs& dialogs, Build build,
                   QStringList printModuleFolders);

    // Tests put in dialogs that answer without showing anything.
    void setSaveRunner(ConfigurationDialogs::Runner runner) { saveRunner_ = std::move(runner); }
    void setPrintRunner(PrintRunner runner) { printRunner_ = std::move(runner); }

    void print();
    void savePdf();

private:
    QWidget& window_;
    const ConfigurationDialogs& dialogs_;
    Build build_;
    ConfigurationDialogs::Runner saveRunner_ = ConfigurationDialogs::runModally;
    PrintModule printModule_;
    PrintRunner printRunner_;
    QString lastPdf_;
};
