/*
 * Settles the serial ports of a run from the names given, the names listed and a remembered
 * position, pairing each with a word for why it was taken. choosePorts takes all cases and hands
 * over to choosePort when neither names nor all ports are asked for. Both go by names only, so
 * refuseSameDevice has to run on the finished list to find two names of one device.
 */
#include "portchoice.h"

#include "terminal.h"

#include "link/hints/hints.h"

#include <algorithm>
#include <iterator>

namespace {

bool builtIn(const std::string& port) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is tested:
    // ttyS0 and /dev/ttyS0 both count, ttyUSB0 does not.
    return port.substr(port.rfind('/') + 1).starts_with("ttyS");
}

} // namespace

PortChoice choosePort(const std::vector<std::string>& listed, std::optional<int> remembered) {
    if (remembered) {
        // A remembered port wins even when it is built-in; at() throws std::out_of_range for a
        // position outside the list.
        return {listed.at(static_cast<std::size_t>(*remembered)), "remembered"};
    }
    if (listed.empty()) {
        throw CommandFailure(ExitCode::PortError,
                             "No serial port is listed; connect the dialer, or name its port "
                             "with --port");
    }
    // A built-in port is the system's own (a console, a modem on the board),
    // never the dialer's cable unless named.
    std::vector<std::string> adapters;
    std::ranges::copy_if(listed, std::back_inserter(adapters),
                         [](const std::string& name) { return !builtIn(name); });
    if (adapters.empty()) {
        throw CommandFailure(ExitCode::PortError,
                             "No USB serial adapter is plugged in; plug in the dialer's cable, or "
                             "name the port with --port");
    }
    if (adapters.size() == 1) {
        // ttyUSB0 alone in the list is "first listed"; beside ttyS0 it is "the only adapter".
        return {adapters.front(), listed.size() == 1 ? "first listed" : "the only adapter"};
    }
    // Two or more adapters are left here, but the count and the names take in the built-in ports
    // too, which may still be named.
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

void refuseSameDevice(const std::vector<PortChoice>& ports) {
    // devices[i] belongs to ports[i], so the position of a match also finds the earlier port's
    // name.
    std::vector<std::string> devices;
    for (const PortChoice& port : ports) {
        // The device itself, links followed; the path as it stands for a
        // device that is not there.
        std::string device = liveSystemFacts().realPath(devicePath(port.name));
        const auto same = std::ranges::find(devices, device);
        if (same != devices.end()) {
            throw CommandFailure(ExitCode::Usage,
                                 ports[static_cast<std::size_t>(same - devices.begin())].name +
                                     " and " + port.name + " are the same port; name it once");
        }
        devices.push_back(std::move(device));
    }
}

std::string usingPortLine(const PortChoice& choice) {
    return "Using port " + choice.name + " (" + choice.how + ")\n";
}
