#pragma once

#include "commandline.h"

// sites: one configuration file per site of the sites file, written into the
// folder -o names.
void sitesCommand(const Invocation& invocation);
