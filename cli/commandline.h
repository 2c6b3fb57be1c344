#pragma once

#include "core/builder.h"
#include "core/codepage.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>

// How a run of the programmer ends, as its exit status says.
enum class ExitCode {
    Success = 0,
    FileError = 1, // the configuration file cannot be read, or the image not built
    Different = 1, // diff: the dialers would receive different images
    Blocked = 1,   // doctor: something keeps a port from working
    Usage = 2,
    PortError = 3,       // the port cannot be opened
    TransferStopped = 4, // the dialer was not completely programmed
};

// A signal ended the command: 128 + its number, as a shell reports it.
constexpr ExitCode signalExit(int signal) {
    return static_cast<ExitCode>(128 + signal);
}

enum class Command {
    Window,
    Send,
    Check,
    Describe,
    Frames,
    Ports,
    Sheet,
    Diff,
    Numbers,
    Doctor,
    History,
    Sites,
    Help,
    Version,
    UsageError
};

// What `history` does: list the units, or one of the others with its ids.
enum class HistoryAction { List, Show, Get, Diff, Push };

// What the command line asks for. Options that a command does not take are
// refused while parsing, so each field is set only for the commands that use it.
struct Invocation {
    Command command = Command::Window;
    QString file;          // the configuration file; empty for the window without one
    QString otherFile;     // diff: the configuration compared with `file`
    QStringList ports;     // send and doctor --port, each given; none for the remembered port
    bool allPorts = false; // send --all-ports
    QString logPath;       // send --log
    QString sheetFolder;   // send --sheet
    QString registry;      // --registry; empty for the build's settings store
    bool repeat = false;   // send --repeat
    bool longList = false; // ports --long
    bool quiet = false;    // check -q: nothing said of a file that is fine
    std::optional<std::chrono::seconds> answerTimeout; // send --answer-timeout; 0 waits
    bool askUnit = false;                              // send --ask-unit
    std::optional<LocalTime> clock;                    // frames --clock
    QString output;                                    // sheet -o: a .pdf, a .html or "-"
    QString note;                                      // sheet --note
    bool letterPages = false;                          // sheet --page letter; A4 otherwise
    bool storedValues = false;                         // diff --files
    std::optional<CodePage> codePage; // describe, diff, sheet --code-page; the user's without
    QString importPath;               // numbers --import
    QString list;                     // numbers --list
    bool skipBad = false;             // numbers --skip-bad
    bool allowEmpty = false;          // numbers --allow-empty
    QString column;                   // numbers --column NAME|N
    std::optional<char> separator;    // numbers --separator; detected without
    QString region;  // numbers, check, describe --region: "SK", or "CZ" under a Czech locale
    QString archive; // --archive: a shared server's URL or a file; empty for the default
    QString unit;    // send: the unit's label; history: a label looked for; sheet: an id
    HistoryAction historyAction = HistoryAction::List;
    QStringList unitIds; // history show, get and diff
    QString site;        // send --sites: the one site to program; history: a site looked for
    QString sitesPath;   // send --sites
    QString fileFilter;  // history --file
    QDate since;         // history --since
    QDate until;         // history --until
    QString result;      // history --result
    bool csv = false;    // history --csv
    QString helpTopic;   // Help: the command, or empty for all
    QString error;       // what is wrong with a UsageError
};

// `arguments` without the program's name. No arguments, or only a
// configuration file (a name ending in ".kst", or one that exists), start the
// window.
Invocation parseInvocation(const QStringList& arguments);

// How long send waits for a dialer's answer: --answer-timeout, where 0 is
// no limit; without it 30 s with --repeat or on several ports, so that a
// bench goes on without a dialer left switched off, else no limit (as the
// window waits). Nothing for no limit.
std::optional<std::chrono::seconds> answerTimeoutOf(const Invocation& invocation,
                                                    bool severalPorts);

// In the file system's encoding: the configuration file, and the settings
// store (the build's own unless --registry names another).
std::string configurationPath(const Invocation& invocation);
std::string settingsStorePath(const Invocation& invocation);

// The code page texts are shown in: --code-page, else the user's language's.
CodePage shownCodePage(const Invocation& invocation);

// The usage text of --help: of every command, or of the one named.
QString usageText(const QString& command = {});

// A usage error as the program reports it: one line naming the program and
// the mistake, then where to find the usage.
QString usageErrorText(const QString& error);

// "24/03/03,09:05" as the clock record's time; nothing for any other text.
std::optional<LocalTime> parseClockText(const QString& text);
