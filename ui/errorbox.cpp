#include "errorbox.h"

#include "core/error.h"
#include "link/hints/hints.h"
#include "ui/text.h"

#include <QMessageBox>

namespace {

// A function-local static, built on first use, so a hook can be set at any time, even during
// static initialisation.
ErrorBoxHook& hook() {
    static ErrorBoxHook current;
    return current;
}

void showMessageBox(QWidget* parent, const QString& caption, const QString& text,
                    const QString& hint) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.setInformativeText(hint);
    box.exec();
}

} // namespace

QString errorBoxText(const std::string& message) {
    return fromBytes(shownMessage(message));
}

void showError(QWidget* parent, const std::exception& error) {
    const QString text = errorBoxText(error.what());
    const QString hint = fromBytes(failureHint(failureOf(error), liveSystemFacts()));
    if (hook()) {
        hook()(parent, ApplicationTitle, text, hint);
    } else {
        showMessageBox(parent, ApplicationTitle, text, hint);
    }
}

void setErrorBoxHook(ErrorBoxHook newHook) {
    hook() = std::move(newHook);
}
