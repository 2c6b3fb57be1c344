#pragma once

#include <future>
#include <string>
#include <vector>

// The serial ports the system enumerates, by name ("ttyUSB0", "ttyS0"), in
// its order.
std::vector<std::string> systemPortNames();

// The system's port names, enumerated on a thread of their own from the
// moment this is built, so that the enumeration overlaps the start of the
// application. Only the finished list of names crosses threads: everything
// the enumeration builds stays on its thread.
class PortNamesAhead {
public:
    PortNamesAhead();

    // The list, waiting for the enumeration to end; once.
    std::vector<std::string> take();

private:
    std::future<std::vector<std::string>> names_;
};
