#pragma once

#include "commandline.h"

#include "link/serialport/portnames.h"

// send: opens and builds the configuration, opens the port and programs the
// dialer, with --repeat one dialer after another, each a fresh transfer with a
// fresh clock record. Raises CommandFailure when the port cannot be opened or
// a transfer stops, AppError on a file or build error. Without --port, the
// port list takes the system's ports from `systemPorts`.
void sendCommand(const Invocation& invocation, const SystemPortNames& systemPorts);
