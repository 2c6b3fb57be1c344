#pragma once

#include "link/serialport/portdetails.h"

#include <string>
#include <vector>

// `ports --long`: a header line, then a line a port, in columns wide enough
// for their longest text; "-" where the system tells nothing, "no" for a port
// nobody holds. LATENCY is the driver's latency timer, where it has one.
std::string portTable(const std::vector<PortDetails>& ports);
