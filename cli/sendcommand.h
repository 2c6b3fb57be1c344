#pragma once

#include "commandline.h"

// send: opens and builds the configuration, opens the port and programs the
// dialer, with --repeat one dialer after another, each a fresh transfer with a
// fresh clock record. Raises CommandFailure when the port cannot be opened or
// a transfer stops, AppError on a file or build error.
void sendCommand(const Invocation& invocation);
