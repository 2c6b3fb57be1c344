/*
 * Words messages for the user, leaving an empty one empty.
 */
#include "error.h"

std::string notAnIntegerMessage(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

std::string shownMessage(const std::string& message) {
    std::string text = message;
    // "Failed?" gains a full stop and "Failed!" does not; the cast lets bytes above 127 gain one
    // too.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}
