#pragma once

#include "commandline.h"

#include "core/error.h"

#include <string>

// Standard output carries a command's results, standard error its messages
// and progress. Results that cannot be written end the command: AppError
// "Unable to write to standard output (<the system's reason>)"; a reader
// that has gone away (a closed pipe) ends the program quietly by SIGPIPE, as
// it ends other programs, even where the signal was ignored.
void writeOut(const std::string& text);
void writeErr(const std::string& text);

// Writes out what standard output still holds, failing as writeOut does:
// every command ends with it, so that no result is lost unsaid.
void flushOut();

// A message worded as the window's error box words it, on a line of its own;
// for a port that failed, what to do about it on a second line (the hint the
// window's box shows under it), when there is something to say.
void report(const Failure& failure);
void report(const std::exception& error);
void report(const std::string& message);

// Ends a command with an exit status of its own; any other AppError ends it
// as a file or build error. An empty message: what went wrong is said already.
class CommandFailure : public AppError {
public:
    CommandFailure(ExitCode code, const std::string& message) : AppError(message), code(code) {}
    CommandFailure(ExitCode code, Failure failure) : AppError(std::move(failure)), code(code) {}

    ExitCode code;
};
