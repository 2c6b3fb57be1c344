#pragma once

#include "archive/location.h"
#include "archive/recorder.h"

#include <QObject>
#include <QString>

class QWidget;

// The archive the window's Send records its units in: the one the user's
// setting names, else the local file. Recording happens off the window's
// thread; what cannot be recorded is a warning on standard error and, beside
// the Send button, a tip that goes by itself.
class SentUnits : public QObject {
public:
    explicit SentUnits(QWidget& sendButton);

    // The archive the window reads: the setting's, else the local one.
    static ArchiveLocation archiveLocation(QString* problem = nullptr);

    void record(UnitRecord unit);
    // Every unit given is recorded (for tests and for the window's end).
    void settle();

private:
    void showWarnings();

    QWidget& sendButton_;
    UnitRecorder recorder_;
};
