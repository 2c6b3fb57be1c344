// Starts as the programmer starts (the main window with its send dialog) and
// ends once the window is shown and painted; see firstpaint.h.
//   startup_probe <settings store>
#include "firstpaint.h"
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
    fHlavny.installEventFilter(&firstPaint);
    fHlavny.show();
    return QApplication::exec();
}
