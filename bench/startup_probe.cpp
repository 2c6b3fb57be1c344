// Starts as the programmer starts (the main window, then the send dialog) and
// ends once the window is shown and painted; see firstpaint.h.
//   startup_probe <settings store>
#include "firstpaint.h"
#include "link/odoslat.h"
#include "ui/errorbox.h"
#include "ui/mainwindow.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fputs("usage: startup_probe <settings store>\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    FirstPaint firstPaint;
    MainWindowOptions options;
    options.registryPath = argv[1];
    TfHlavny fHlavny(options);
    TfOdoslat sendDialog(fHlavny.transfer(), &fHlavny, showError);
    fOdoslat = &sendDialog;
    fHlavny.installEventFilter(&firstPaint);
    fHlavny.show();
    return QApplication::exec();
}
