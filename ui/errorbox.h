#pragma once

#include "core/error.h"

#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <utility>

class QWidget;

// The caption of the application's error boxes.
inline const QString ApplicationTitle = QStringLiteral("Programmer for Tarvik");

// The text an error box shows for a message: the message with a full stop
// added when its last character sorts after ".".
QString errorBoxText(const std::string& message);

// Shows an error in the application's standard error box: error icon, OK
// button, the application's title as caption, the failure's hint, if any,
// as informative text. Returns when the user has closed the box.
void showError(QWidget* parent, const std::exception& error);

// What shows the box. Tests replace it to see the messages without a modal
// box; an empty hook restores the message box.
using ErrorBoxHook = std::function<void(QWidget* parent, const QString& caption,
                                        const QString& text, const QString& hint)>;
void setErrorBoxHook(ErrorBoxHook hook);

// Runs a handler of the window through the guard, with the error box over
// `parent`.
template <class Handler> void guarded(QWidget* parent, Handler&& handler) noexcept {
    runGuarded(std::forward<Handler>(handler),
               [parent](const std::exception& error) { showError(parent, error); });
}
