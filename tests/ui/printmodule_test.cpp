// The window maps Qt Print Support only once Ctrl+P asks for the print
// dialog; this program links what the window links, no more.
#include "windowfixture.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

bool mapsPrintSupport() {
    QFile maps("/proc/self/maps");
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
    return maps.readAll().contains("libQt6PrintSupport");
}

using PrintModuleTest = WindowTest;

TEST_F(PrintModuleTest, CtrlPLoadsPrintSupportAndShowsThePrintDialog) {
    EXPECT_FALSE(mapsPrintSupport());
    // The dialog, shown modally, is closed as soon as it is up.
    QWidget* shown = nullptr;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = dialog;
            EXPECT_TRUE(dialog->inherits("QPrintDialog")) << dialog->metaObject()->className();
            EXPECT_EQ(dialog->parentWidget(), window.get());
            dialog->reject();
        }
    });
    closer.start(10);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join('\n').toStdString();
    EXPECT_TRUE(mapsPrintSupport());
}

} // namespace
