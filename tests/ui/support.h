/*
 * Lets a test read error boxes as texts; entries at the same index of the three lists belong to
 * one box.
 */
#pragma once

#include "printing.h"
#include "ui/errorbox.h"

#include <QString>
#include <QStringList>

// Records what the error box would show, instead of a modal box.
class ErrorRecorder {
public:
    ErrorRecorder() {
        setErrorBoxHook(
            [this](QWidget*, const QString& caption, const QString& text, const QString& hint) {
                captions << caption;
                texts << text;
                hints << hint;
            });
    }
    // The hook holds this object's address, so it must go with it; copying is barred likewise.
    ~ErrorRecorder() { setErrorBoxHook({}); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    QStringList captions;
    QStringList texts;
    QStringList hints;
};
