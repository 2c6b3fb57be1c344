#include "terminal.h"

#include "core/error.h"

#include <cstdio>

void writeOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void writeErr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void report(const std::string& message) {
    // The box's text is the message's bytes as Latin-1 characters: back to bytes.
    writeErr(shownMessage(message) + "\n");
}
