#pragma once

#include <stdexcept>
#include <string>

// An error that ends the running command; its message is shown to the user
// as it stands, in the application's error box.
class AppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "'%s' is not a valid integer value"
std::string notAnIntegerMessage(const std::string& text);
