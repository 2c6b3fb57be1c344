// Saves pictures of the main window, first pages and second pages, for a
// look at the layout: ui-snapshot <folder>.
#include "ui/mainwindow.h"

#include <QApplication>
#include <QTabWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    TfHlavny window;
    window.show();
    window.grab().save(folder + "/window-first-pages.png");
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        tabs->setCurrentIndex(1);
    }
    window.grab().save(folder + "/window-second-pages.png");
    return 0;
}
