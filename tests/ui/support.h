#pragma once

#include "printing.h"
#include "ui/errorbox.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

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

// Closes, as a failure, any modal window still open a while after it is
// made, so a test whose answerer misses its window cannot hang.
class ModalBound {
public:
    ModalBound() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            while (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal window stayed open";
                modal->close();
            }
        });
        timer_.start(10000);
    }

private:
    QTimer timer_;
};
