// Ctrl+P and Ctrl+Shift+P on the window: the handover sheet printed through
// the print dialog or saved as PDF, built as Send builds the image.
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
    window->sheetShortcuts().setPrintRunner([&](QPrintDialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.parentWidget(), window.get());
        return false;
    });
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(shown, 1);
}

TEST_F(SheetShortcutsTest, CtrlShiftPSavesTheSheetAsPdf) {
    fields().setText("editPOV1_1", "+421905000311");
    QTemporaryDir folder;
    const QString pdf = folder.filePath("sheet.pdf");
    QString suffix;
    window->sheetShortcuts().setSaveRunner([&](QFileDialog& dialog) {
        suffix = dialog.defaultSuffix();
        return std::optional<QString>(pdf);
    });
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(suffix, "pdf");

    QProcess pdftotext;
    pdftotext.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Tarvik dialer configuration")) << text.toStdString();
    EXPECT_TRUE(text.contains("+421905000311"));
    // No file saved or opened yet.
    EXPECT_TRUE(QRegularExpression("File\\s+none\\s").match(text).hasMatch()) << text.toStdString();
    window->fill();
    EXPECT_TRUE(text.contains(QString::fromStdString(configurationDigest(window->imageTable()))));
}

} // namespace
