#pragma once

#include "commandline.h"

// send: opens and builds the configuration, opens the port and programs the
// dialer, with --repeat one dialer after another, each a fresh transfer with a
// fresh clock record, each logged with --log. A single dialer raises
// CommandFailure when the port cannot be opened or the transfer stops; a
// batch reports each failure, goes on, and gives its exit status. AppError on
// a file or build error, and when a log row cannot be written.
ExitCode sendCommand(const Invocation& invocation);
