#pragma once

#include <QString>

#include <ostream>

// Lets the test framework print Qt texts as text, not as the bytes of the
// object. Every test that compares QStrings includes this, so that one
// printer serves the whole program.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
