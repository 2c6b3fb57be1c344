#include "portchoice.h"

#include "terminal.h"

#include <algorithm>

namespace {

bool builtIn(const std::string& port) {
    return port.substr(port.rfind('/') + 1).starts_with("ttyS");
}

} // namespace

PortChoice choosePort(const std::vector<std::string>& listed, std::optional<int> remembered) {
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

std::vector<PortChoice> choosePorts(const std::vector<std::string>& given, bool all,
                                    const std::vector<std::string>& listed,
                                    std::optional<int> remembered) {
    if (!all && given.empty()) {
        return {choosePort(listed, remembered)};
    }
    std::vector<PortChoice> ports;
    for (const std::string& name : given) {
        ports.push_back({name, "given"});
    }
    if (!all) {
        return ports;
    }
    for (const std::string& name : listed) {
        if (!builtIn(name) && std::ranges::find(given, name) == given.end()) {
            ports.push_back({name, "listed"});
        }
    }
    if (ports.empty()) {
        throw CommandFailure(ExitCode::PortError,
                             "No serial port is listed but the built-in ttyS ports; connect the "
                             "dialers, or name their ports with --port");
    }
    return ports;
}

void refuseSameDevice(const std::vector<PortChoice>& ports,
                      const std::function<std::string(const std::string&)>& device) {
    for (std::size_t i = 0; i < ports.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (device(ports[i].name) == device(ports[j].name)) {
                throw CommandFailure(ExitCode::Usage, ports[j].name + " and " + ports[i].name +
                                                          " are the same port; name it once");
            }
        }
    }
}

std::string usingPortLine(const PortChoice& choice) {
    return "Using port " + choice.name + " (" + choice.how + ")\n";
}
