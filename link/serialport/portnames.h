#pragma once

#include <functional>
#include <future>
#include <string>
#include <vector>

// The serial ports the system enumerates, by name ("ttyUSB0", "ttyS0"), in
// its order.
std::vector<std::string> systemPortNames();

// Where a port list takes the system's port names from.
using SystemPortNames = std::function<std::vector<std::string>()>;

// The system's port names, enumerated on a thread of their own from the
// moment this is built, so that the enumeration runs while the application
// starts. Only the finished list of names crosses threads: what the
// enumeration builds stays on its thread.
class PortNamesAhead {
public:
    PortNamesAhead();

    // The list enumerated ahead, waiting for it the first time; a list asked
    // for again is enumerated anew, on the calling thread.
    std::vector<std::string> take();

private:
    std::future<std::vector<std::string>> names_;
};
