#include "error.h"

std::string notAnIntegerMessage(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}
