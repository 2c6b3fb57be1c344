#include "errorbox.h"

#include "core/error.h"
#include "ui/text.h"

#include <QMessageBox>

namespace {

ErrorBoxHook& hook() {
    static ErrorBoxHook current;
    return current;
}

void showMessageBox(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

QString errorBoxText(const std::string& message) {
    return fromBytes(shownMessage(message));
}

void showError(QWidget* parent, const std::exception& error) {
    const QString text = errorBoxText(error.what());
    if (hook()) {
        hook()(parent, ApplicationTitle, text);
    } else {
        showMessageBox(parent, ApplicationTitle, text);
    }
}

void setErrorBoxHook(ErrorBoxHook newHook) {
    hook() = std::move(newHook);
}
