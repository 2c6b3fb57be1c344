#include "ui/mainwindow.h"

#include <QApplication>

// Start-up: the application, then the main window (which makes it the
// application's main window), then the message loop until it is closed.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TfHlavny fHlavny;
    fHlavny.show();
    return QApplication::exec();
}
