#pragma once

#include "commandline.h"

// numbers FILE.kst: the configuration's number lists as CSV on standard
// output. With --import LIST.csv: the CSV's numbers into one list, saved into
// FILE.kst (or -o OUT.kst) as Save saves; rows that cannot be numbers are
// listed and nothing is written, unless --skip-bad leaves them out.
void numbersCommand(const Invocation& invocation);
