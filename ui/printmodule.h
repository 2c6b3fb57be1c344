#pragma once

#include "ui/printing/sheetprinter.h"

#include <QStringList>

// The print module, loaded the first time it is asked for, so that the window
// starts without Qt Print Support. It is looked for in the given folders in
// turn; given none, beside the running program, then where an install puts
// it. The first folder that holds it is the one it is loaded from.
class PrintModule {
public:
    explicit PrintModule(QStringList folders);

    // The module's printer. AppError "Unable to load the print module <path>
    // (<reason>); reinstall the package" when it is missing or does not load.
    SheetPrinter& printer();

private:
    QStringList folders_;
    SheetPrinter* printer_ = nullptr; // the loaded module's own, kept while the program runs
};
