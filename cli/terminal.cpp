#include "terminal.h"

#include "core/error.h"
#include "link/hints/hints.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

[[noreturn]] void outputFailed(int code) {
    if (code == EPIPE) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        std::signal(SIGPIPE, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
        std::raise(SIGPIPE);
    }
    throw AppError(Failure{Failure::Kind::FileWrite, "standard output", code, true});
}

// Why the file at `path` cannot be read (or written) as the system says it
// now, for a failure that did not keep the system's code: 0 when it gives none.
int fileFailureCode(const std::string& path, bool writing) {
    struct stat info {};
    if (!writing) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return errno;
        }
        const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        ::close(fd);
        return folder ? EISDIR : 0;
    }
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return EISDIR;
        }
        // A file marked read-only stays so even for root, as Save has it.
        return (info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0 ? EACCES : 0;
    }
    if (errno != ENOENT) {
        return errno;
    }
    const std::string folder = path.find('/') == std::string::npos
                                   ? std::string(".")
                                   : path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    if (::stat(folder.c_str(), &info) != 0) {
        return errno;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ENOTDIR;
    }
    return ::access(folder.c_str(), W_OK) != 0 ? errno : 0;
}

} // namespace

void writeOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        outputFailed(errno);
    }
}

void flushOut() {
    if (std::fflush(stdout) != 0) {
        outputFailed(errno);
    }
}

void writeErr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void report(const Failure& given) {
    // The window's file messages name the file; here the system's reason follows.
    Failure failure = given;
    if (failure.kind == Failure::Kind::FileRead || failure.kind == Failure::Kind::FileWrite) {
        if (failure.code == 0) {
            failure.code =
                fileFailureCode(failure.subject, failure.kind == Failure::Kind::FileWrite);
        }
        failure.saysReason = true;
    }
    // The box's text is the message's bytes as Latin-1 characters: back to bytes.
    // A question ends its own sentence: no full stop goes after it.
    const std::string text = failureText(failure);
    writeErr((text.ends_with('?') ? text : shownMessage(text)) + "\n");
    // A file's failure carries the system's reason already, which is all its
    // hint would say; a port's hint says what to do.
    if (isPortFailure(failure)) {
        const std::string hint = failureHint(failure, liveSystemFacts());
        if (!hint.empty()) {
            writeErr(hint + "\n");
        }
    }
}

void report(const std::exception& error) {
    report(failureOf(error));
}

void report(const std::string& message) {
    report(AppError(message));
}
