#pragma once

#include <QString>

#include <string>

// The dialer's texts are single-byte strings; the window shows them through
// Latin-1, which maps every byte to one character and back.
inline QString fromBytes(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string toBytes(const QString& text) {
    return text.toLatin1().toStdString();
}
