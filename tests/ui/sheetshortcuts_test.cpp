// Ctrl+P and Ctrl+Shift+P on the window: the handover sheet printed through
// the print dialog or saved as PDF, built as Send builds the image.
#include "mainwindowprobe.h"
#include "sheet/digest.h"
#include "ui/sheetshortcuts.h"
#include "windowfixture.h"

#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>

namespace {

using SheetShortcutsTest = WindowTest;

TEST_F(SheetShortcutsTest, CtrlPOpensThePrintDialogForTheSheet) {
    int shown = 0;
    TfHlavnyProbe(*window).sheetShortcuts().setPrintRunner([&](QPrintDialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.parentWidget(), window.get());
        return false;
    });
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(shown, 1);
}

// A print module that is missing, or a file in its place that is not one:
// the error box names the file the window looked for and why it did not load.
TEST_F(SheetShortcutsTest, APrintModuleThatDoesNotLoadRaisesTheErrorBox) {
    struct Case {
        const char* name;
        QByteArray content; // empty: no file at all
        QString reason;
    };
    const Case cases[] = {
        {"missing", {}, "(no such file)"},
        {"not a library", "not a library", "is not a valid ELF object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString module = folder.filePath(TARVIK_PRINT_MODULE_FILE);
        if (!c.content.isEmpty()) {
            QFile file(module);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        errors.texts.clear();
        SheetShortcuts shortcuts(*window, TfHlavnyProbe(*window).configurationDialogs(),
                                 [](ImageTable&) {}, {folder.path()});
        shortcuts.setPrintRunner([](QPrintDialog&) {
            ADD_FAILURE() << "the print dialog was shown";
            return false;
        });
        shortcuts.print();
        ASSERT_EQ(errors.texts.size(), 1);
        const QString text = errors.texts.front();
        EXPECT_TRUE(text.startsWith("Unable to load the print module " + module + " "))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("; reinstall the package.")) << text.toStdString();
    }
}

// The first folder that holds the module is the one it is loaded from.
TEST(PrintModuleFolders, TheModuleLoadsFromTheFirstFolderThatHoldsIt) {
    QTemporaryDir empty;
    PrintModule module({empty.path(), QStringLiteral(TARVIK_PRINT_MODULE_DIR)});
    EXPECT_NO_THROW(module.printer());
}

TEST_F(SheetShortcutsTest, CtrlShiftPSavesTheSheetAsPdf) {
    fields().setText("editPOV1_1", "+421905000311");
    QTemporaryDir folder;
    const QString pdf = folder.filePath("sheet.pdf");
    QString suffix;
    TfHlavnyProbe(*window).sheetShortcuts().setSaveRunner([&](QFileDialog& dialog) {
        suffix = dialog.defaultSuffix();
        return std::optional<QString>(pdf);
    });
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(suffix, "pdf");

    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Tarvik dialer configuration")) << text.toStdString();
    EXPECT_TRUE(text.contains("+421905000311"));
    // No file saved or opened yet.
    EXPECT_TRUE(QRegularExpression("File\\s+none\\s").match(text).hasMatch()) << text.toStdString();
    window->fill();
    EXPECT_TRUE(text.contains(
        QString::fromStdString(configurationDigest(TfHlavnyProbe(*window).imageTable()))));
}

} // namespace

namespace {

// The PDF dialog starts in the folder last used, the configuration's name
// as its file name: first the configuration's folder, then the last sheet's.
TEST_F(SheetShortcutsTest, ThePdfDialogStartsInTheLastFolderWithTheConfigurationsName) {
    QTemporaryDir configurations;
    QTemporaryDir sheets;
    const QString configuration = configurations.filePath("north gate.kst");
    QFile(configuration).open(QIODevice::WriteOnly);
    TfHlavnyProbe(*window).configurationDialogs().fileInUse(
        QFile::encodeName(configuration).toStdString());
    QStringList offered;
    QString saveTo = sheets.filePath("north gate.pdf");
    TfHlavnyProbe(*window).sheetShortcuts().setSaveRunner([&](QFileDialog& dialog) {
        offered << dialog.selectedFiles().value(0);
        return std::optional<QString>(saveTo);
    });
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0], QDir(configurations.path()).filePath("north gate.pdf"));
    EXPECT_EQ(offered[1], QDir(sheets.path()).filePath("north gate.pdf"));
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join(' ').toStdString();
}

} // namespace
