// The reference of the start-up benchmark: a window of the main window's size
// holding one label, so that it loads the fonts as any window with text does.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(794, 576);
    QLabel label(QStringLiteral("Port:"), &window);
    label.move(360, 558);
    window.show();
    return QApplication::exec();
}
