#pragma once

#include <exception>
#include <stdexcept>
#include <string>

// An error that ends the running command; its message is shown to the user
// as it stands, in the application's error box.
class AppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A message as the user is shown it: a full stop is added when its last
// character sorts after the full stop.
std::string shownMessage(const std::string& message);

// "'%s' is not a valid integer value"
std::string notAnIntegerMessage(const std::string& text);

// Every handler of the window and of the send dialog runs through this guard:
// an error ends the handler there and goes to `showError` (the application's
// error box), and the application goes on; what the handler did before the
// error stays done. No exception leaves it, so none crosses the event loop.
template <class Handler, class ErrorBox>
void runGuarded(Handler&& handler, ErrorBox&& showError) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        showError(error);
    }
}
