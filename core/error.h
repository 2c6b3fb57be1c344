#pragma once

// Failures travel as values. A Failure says what went wrong (its kind), with
// what (the file's path, the port's name, the value's name) and why (the
// system's error code); failureText words it, and is the only place that
// does. Raise one as AppError(Failure{...}); whoever decides on an error (a
// hint, an exit status, a retry) reads error.failure(), never the text, and
// whoever shows it takes what(). A message that nothing decides on (a value
// the builder refuses, a rule of a command) is a plain AppError("text"), of
// kind Message.
//
//     throw AppError(Failure{Failure::Kind::FileWrite, path, errno});
//     ...
//     } catch (const AppError& error) {
//         if (error.failure().kind == Failure::Kind::PortOpen) { ... }

#include <exception>
#include <stdexcept>
#include <string>

struct Failure {
    enum class Kind {
        Message,         // `text` as it stands
        FileRead,        // "Unable to read PATH"
        FileWrite,       // "Unable to write to PATH"
        FileBusy,        // "Another program is saving PATH; try again" (its lock is held)
        BackupWrite,     // "Unable to write to PATH: its previous text cannot be kept in
                         // FOLDER, on the disk mounted at DISK (REASON)"
        BackupLeft,      // "Not saved: a Save of PATH was cut short and its previous text
                         // is kept in BACKUP; restore it with cp BACKUP PATH, or ..."
        OutputIsSource,  // "Unable to write to PATH: it is the file the document is made from"
        ReadOnlyFile,    // "Unable to write to PATH: the file is read-only"
        DanglingLink,    // "Unable to write to PATH: it is a symbolic link to no file"
        StoreLink,       // "PATH is a symbolic link; the settings store must be a plain file"
        StoreNotPlain,   // "PATH is not a plain file; the settings store must be a plain file"
        StoreHardLinks,  // "PATH has other names (hard links); the settings store must be ..."
        StoreTooLarge,   // "PATH is larger than 1 MiB; the settings store must be smaller"
        ValueRead,       // "Failed to get data for 'NAME'"
        ValueType,       // "Invalid data type for 'NAME'"
        ValueWrite,      // "Failed to set data for 'NAME'"
        PortNotFound,    // "Specified device not found (PORT)."
        PortOpen,        // "Can't open specified device PORT (Error CODE, TEXT)"
        PortRead,        // "Read error (CODE), TEXT"
        PortWrite,       // "Write error (CODE), TEXT"
        TransferStopped, // "The dialer was not completely programmed: ... record N ... (`text`)..."
        NoAnswer, // "The dialer did not answer in N s: is it powered and in programming mode?"
    };

    Kind kind = Kind::Message;
    std::string subject{}; // the file's path, the port's name or the value's name
    int code = 0;          // the system's error code (errno); 0 when none is known
    // A file's message ends in the system's reason for `code` ("Unable to
    // write to a.kst (No space left on device)").
    bool saysReason = false;
    // Message: the message; TransferStopped: why, in a few words; a file's:
    // the reason its message says in the system's place ("not a folder").
    std::string text{};
    int record = 0;       // TransferStopped: the record the transfer stopped at
    std::string notice{}; // a sentence said after the message (a backup left behind)
    std::string place{};  // BackupWrite: the disk (its mount point) the folder `text` is on
    int seconds = 0;      // NoAnswer: how long the dialer was waited for

    bool operator==(const Failure&) const = default;
};

// "did not answer in 30 s: is it powered and in programming mode?", after
// "The dialer " in a NoAnswer failure's message and after a port's name on the
// board of several ports.
std::string noAnswerText(int seconds);

// The message of a failure, as the user reads it (the error box adds its full stop).
std::string failureText(const Failure& failure);

// An error that ends the running command; its message is shown to the user
// as it stands, in the application's error box.
class AppError : public std::runtime_error {
public:
    explicit AppError(const std::string& message)
        : std::runtime_error(message), failure_{Failure::Kind::Message, {}, 0, false, message} {}
    explicit AppError(const char* message) : AppError(std::string(message)) {}
    explicit AppError(Failure failure)
        : std::runtime_error(failureText(failure)), failure_(std::move(failure)) {}

    const Failure& failure() const noexcept { return failure_; }

private:
    Failure failure_;
};

// The failure an error carries: an AppError's own, any other's message.
Failure failureOf(const std::exception& error);

// A message as the user is shown it: a full stop is added when its last
// character sorts after the full stop.
std::string shownMessage(const std::string& message);

// "'%s' is not a valid integer value"
std::string notAnIntegerMessage(const std::string& text);

// Every handler of the window and of the send dialog runs through this guard:
// an error ends the handler there and goes to `showError` (the application's
// error box), and the application goes on; what the handler did before the
// error stays done. No exception leaves it, so none crosses the event loop.
template <class Handler, class ErrorBox>
void runGuarded(Handler&& handler, ErrorBox&& showError) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        showError(error);
    }
}
