// Starts as the programmer starts, or as an empty window, and writes one line
// to standard output once the window is shown and painted whole; then ends.
//   startup_probe window <settings store>   the main window and the send dialog
//   startup_probe empty                     a plain window of the same size
#include "link/odoslat.h"
#include "ui/errorbox.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Ends the application on the turn of the event loop after the window's first
// paint: by then every child is painted and the picture is flushed.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::puts("shown");
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    const bool programmer = argc > 2 && std::strcmp(argv[1], "window") == 0;
    QApplication application(argc, argv);
    FirstPaint firstPaint;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TfOdoslat> sendDialog;
    if (programmer) {
        MainWindowOptions options;
        options.registryPath = argv[2];
        auto main = std::make_unique<TfHlavny>(options);
        sendDialog = std::make_unique<TfOdoslat>(main->transfer(), main.get(), showError);
        fOdoslat = sendDialog.get();
        window = std::move(main);
    } else {
        window = std::make_unique<QWidget>();
        window->resize(794, 576);
    }
    window->installEventFilter(&firstPaint);
    window->show();
    const int result = QApplication::exec();
    sendDialog.reset();
    return result;
}
