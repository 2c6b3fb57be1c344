/*
 * Turns a Failure value into the sentence the user reads. failureText has messageOf choose the
 * wording by kind, then appends the notice. messageOf leans on small helpers for wording that
 * several kinds share, and takes from the Failure just the members its kind needs, so whoever
 * raises one must fill those in. failureOf goes the other way and gets a Failure back from a
 * caught exception. The functions keep no state of their own.
 */
#include "error.h"

#include "image.h"

#include <cerrno>
#include <cstring>

namespace {

std::string systemText(int code) {
    // The returned string is a copy, since strerror may reuse its buffer on a later call.
    return std::strerror(code);
}

// "Write error (%d), %s" or "Read error (%d), %s".
std::string transferText(const char* what, int code) {
    return std::string(what) + " (" + std::to_string(code) + "), " + systemText(code);
}

std::string fileText(const char* what, const Failure& failure) {
    std::string text = what + failure.subject;
    // A reason given in words wins over the system code. With saysReason false, or with neither a
    // text nor a code, the message ends at the path: code 5 without saysReason adds nothing.
    if (failure.saysReason && !failure.text.empty()) {
        text += " (" + failure.text + ")";
    } else if (failure.saysReason && failure.code != 0) {
        // The file layer refuses anything but a regular file with EINVAL.
        const bool notRegular = failure.code == EINVAL;
        text += " (" + (notRegular ? std::string("not a regular file") : systemText(failure.code)) +
                ")";
    }
    return text;
}

std::string storeText(const Failure& failure, const char* what) {
    return failure.subject + what + "; the settings store must be a plain file";
}

// `text` as one word of a shell command: quoted when it holds anything but
// letters, digits and "/._-+,:@%=".
std::string shellWord(const std::string& text) {
    // An empty text is not plain: it becomes '' so that it still counts as one argument.
    const bool plain =
        !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "0123456789/._-+,:@%=") == std::string::npos;
    if (plain) {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text) {
        // A single quote cannot stand inside single quotes, so each one closes the quoting, adds
        // an escaped quote and opens it again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string valueText(const char* what, const Failure& failure) {
    return std::string(what) + " '" + failure.subject + "'";
}

std::string messageOf(const Failure& failure) {
    using Kind = Failure::Kind;
    // There is no default, so a compiler that warns about unhandled enumerators can point out a
    // new Kind without wording here.
    switch (failure.kind) {
    case Kind::Message:
        return failure.text;
    case Kind::FileRead:
        return fileText("Unable to read ", failure);
    case Kind::FileWrite:
        return fileText("Unable to write to ", failure);
    case Kind::FileBusy:
        return "Another program is saving " + failure.subject + "; try again";
    case Kind::BackupLeft:
        // Here `text` is the backup's path, not a reason. The sentence shows both paths as they
        // are; the commands take them through shellWord, so a path with spaces stays one argument.
        return "Not saved: a Save of " + failure.subject +
               " was cut short and its previous text is kept in " + failure.text +
               "; restore it with cp " + shellWord(failure.text) + " " +
               shellWord(failure.subject) + ", or remove " + shellWord(failure.text) +
               " to keep the file as it is";
    case Kind::BackupWrite:
        // The system's reason is given whatever saysReason holds, because this kind does not go
        // through fileText.
        return "Unable to write to " + failure.subject + ": its previous text cannot be kept in " +
               failure.text + ", on the disk mounted at " + failure.place + " (" +
               systemText(failure.code) + ")";
    case Kind::OutputIsSource:
        return "Unable to write to " + failure.subject +
               ": it is the file the document is made from";
    case Kind::ReadOnlyFile:
        return "Unable to write to " + failure.subject + ": the file is read-only";
    case Kind::DanglingLink:
        return "Unable to write to " + failure.subject + ": it is a symbolic link to no file";
    case Kind::StoreLink:
        return storeText(failure, " is a symbolic link");
    case Kind::StoreNotPlain:
        return storeText(failure, " is not a plain file");
    case Kind::StoreHardLinks:
        return storeText(failure, " has other names (hard links)");
    case Kind::StoreTooLarge:
        return failure.subject + " is larger than 1 MiB; the settings store must be smaller";
    case Kind::ValueRead:
        return valueText("Failed to get data for", failure);
    case Kind::ValueType:
        return valueText("Invalid data type for", failure);
    case Kind::ValueWrite:
        return valueText("Failed to set data for", failure);
    case Kind::PortNotFound:
        return "Specified device not found (" + failure.subject + ").";
    case Kind::PortOpen:
        return "Can't open specified device " + failure.subject + " (Error " +
               std::to_string(failure.code) + ", " + systemText(failure.code) + ")";
    case Kind::PortRead:
        return transferText("Read error", failure.code);
    case Kind::PortWrite:
        return transferText("Write error", failure.code);
    case Kind::TransferStopped:
        return "The dialer was not completely programmed: the transfer stopped at record " +
               std::to_string(failure.record) + " of " + std::to_string(ImageTable::Last) + " (" +
               failure.text + "). Send the configuration again.";
    case Kind::NoAnswer:
        return "The dialer " + noAnswerText(failure.seconds);
    }
    // Reached just for a value that is none of the enumerators.
    return failure.text;
}

} // namespace

std::string noAnswerText(int seconds) {
    return "did not answer in " + std::to_string(seconds) +
           " s: is it powered and in programming mode?";
}

std::string failureText(const Failure& failure) {
    std::string text = messageOf(failure);
    if (!failure.notice.empty()) {
        // The ". " ends the message before the notice, so a notice is a full sentence of its own.
        text += ". " + failure.notice;
    }
    return text;
}

Failure failureOf(const std::exception& error) {
    // The cast finds an AppError behind the base reference and keeps its kind and code, which
    // callers decide on.
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) {
        return appError->failure();
    }
    // The values follow the member order of Failure: kind, subject, code, saysReason, text.
    // Reordering those members would break this line.
    return {Failure::Kind::Message, {}, 0, false, error.what()};
}

std::string notAnIntegerMessage(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

std::string shownMessage(const std::string& message) {
    std::string text = message;
    // A message ending in "." gets no second one, and one ending in ")" stays as it is, since ")"
    // sorts before ".". The cast makes bytes above 127 sort after it, where a signed char would be
    // negative.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}
