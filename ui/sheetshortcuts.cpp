#include "sheetshortcuts.h"

#include "errorbox.h"
#include "recentfiles.h"

#include "sheet/handoversheet.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QShortcut>

namespace {

HandoverSheet sheetOf(const SheetShortcuts::Build& build, const ConfigurationDialogs& dialogs) {
    ImageTable table;
    build(table);
    return HandoverSheet(table,
                         SheetHeading{QFileInfo(dialogs.lastChosen()).fileName(),
                                      QDateTime::currentDateTime(),
                                      QString(),
                                      {},
                                      {},
                                      {}},
                         userCodePage());
}

} // namespace

SheetShortcuts::SheetShortcuts(QWidget& window, const ConfigurationDialogs& dialogs, Build build,
                               QStringList printModuleFolders)
    : QObject(&window), window_(window), dialogs_(dialogs), build_(std::move(build)),
      printModule_(std::move(printModuleFolders)) {
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), &window), &QShortcut::activated, this,
            &SheetShortcuts::print);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), &window),
            &QShortcut::activated, this, &SheetShortcuts::savePdf);
}

void SheetShortcuts::print() {
    guarded(&window_, [this] {
        HandoverSheet sheet = sheetOf(build_, dialogs_);
        printModule_.printer().print(
            window_, HandoverSheet::Title,
            [&sheet](QPagedPaintDevice& printer) { sheet.print(printer); }, printRunner_);
    });
}

void SheetShortcuts::savePdf() {
    guarded(&window_, [this] {
        HandoverSheet sheet = sheetOf(build_, dialogs_);
        QFileDialog dialog(&window_);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("PDF (*.pdf)")});
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        // The folder of the last sheet saved, else of the user's most recent
        // configuration; the name is the configuration's, as a PDF.
        const QString folder = lastPdf_.isEmpty() ? RecentFiles().folders().value(0)
                                                  : QFileInfo(lastPdf_).absolutePath();
        if (!folder.isEmpty()) {
            dialog.setDirectory(folder);
        }
        if (const QString configuration = dialogs_.lastChosen(); !configuration.isEmpty()) {
            dialog.selectFile(QFileInfo(configuration).completeBaseName() + QStringLiteral(".pdf"));
        } else if (!lastPdf_.isEmpty()) {
            dialog.selectFile(QFileInfo(lastPdf_).fileName());
        }
        if (const std::optional<QString> chosen = saveRunner_(dialog)) {
            lastPdf_ = *chosen;
            sheet.writePdf(lastPdf_, QPageSize::A4);
        }
    });
}
