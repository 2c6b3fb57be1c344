#pragma once

#include "commandline.h"

// Runs a command of the command line on the running QCoreApplication (the
// window's own start is the caller's) and gives the program's exit status.
// Results go to standard output, messages and progress to standard error.
int runCommand(const Invocation& invocation);
