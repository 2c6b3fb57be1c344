#pragma once

#include "commandline.h"

#include "link/serialport/portnames.h"

// Runs a command of the command line on the running QCoreApplication (the
// window's own start is the caller's) and gives the program's exit status.
// Results go to standard output, messages and progress to standard error.
// A port list takes the system's ports from `systemPorts`.
int runCommand(const Invocation& invocation, const SystemPortNames& systemPorts);

// Whether the window or the command lists the serial ports: the window, ports,
// and send without --port or with --all-ports.
bool listsPorts(const Invocation& invocation);

// Whether the command lays out documents, which takes Qt's GUI module (on the
// offscreen platform: no display is needed).
bool drawsDocuments(const Invocation& invocation);
