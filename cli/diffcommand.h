#pragma once

#include "commandline.h"

// diff A.kst B.kst: what differs, in describe's words, between what the two
// configurations put into the dialer (with --files: between the values the
// files store). Exit status as diff(1) has it: Success when the same,
// Different when not; a file that cannot be read or built is a Usage failure.
ExitCode diffCommand(const Invocation& invocation);
