// The reference of the start-up benchmark: an empty Qt Widgets window of the
// main window's size, a program of its own that links Qt Widgets only; it
// ends once the window is shown and painted (see firstpaint.h).
#include "firstpaint.h"

#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    FirstPaint firstPaint;
    QWidget window;
    window.resize(794, 576);
    window.installEventFilter(&firstPaint);
    window.show();
    return QApplication::exec();
}
