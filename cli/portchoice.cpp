#include "portchoice.h"

#include "terminal.h"

PortChoice choosePort(const std::string& given, const std::vector<std::string>& listed,
                      std::optional<int> remembered) {
    if (!given.empty()) {
        return {given, "given"};
    }
    if (remembered) {
        return {listed.at(static_cast<std::size_t>(*remembered)), "remembered"};
    }
    if (listed.empty()) {
        throw CommandFailure(ExitCode::PortError,
                             "No serial port is listed; connect the dialer, or name its port "
                             "with --port");
    }
    if (listed.size() == 1) {
        return {listed.front(), "first listed"};
    }
    std::string message = "no port is remembered and " + std::to_string(listed.size()) +
                          " are listed; name the dialer's with --port:";
    for (const std::string& name : listed) {
        message += "\n" + name;
    }
    throw CommandFailure(ExitCode::Usage, message);
}

std::string usingPortLine(const PortChoice& choice) {
    return "Using port " + choice.name + " (" + choice.how + ")\n";
}
