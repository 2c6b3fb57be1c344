#include "app/appicon.h"
#include "link/odoslat.h"
#include "ui/errorbox.h"
#include "ui/mainwindow.h"

#include <QApplication>

// Start-up: the application, then the main window (which makes it the
// application's main window), then the send dialog, hidden until Send shows
// it, then the message loop until the main window is closed.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    setApplicationIcon();
    TfHlavny fHlavny;
    TfOdoslat sendDialog(fHlavny.transfer(), &fHlavny, showError);
    fOdoslat = &sendDialog;
    fHlavny.show();
    return QApplication::exec();
}
