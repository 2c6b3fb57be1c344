/*
 * Stands in for the machine that the hints ask about, so that a test can lay out devices, groups,
 * processes and files without touching the real ones. FakeFacts answers each SystemFacts question
 * from its public containers, which a test edits directly before or between calls. What is not
 * listed gets a plain default: no value, an empty record, or the number or path itself. ttyOf
 * builds the device records that go into ttys.
 */
#pragma once

#include "link/hints/hints.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A serial device as sysfs tells of it.
inline TtyDevice ttyOf(std::string driver, std::optional<int> latencyTimer = std::nullopt,
                       std::string usbId = {}, std::string interfaceClass = {},
                       std::string interfaceProtocol = {}, std::string ttyNumbers = {},
                       std::string usbNumbers = {}) {
    TtyDevice device;
    device.driver = std::move(driver);
    device.latencyTimer = latencyTimer;
    device.usbId = std::move(usbId);
    device.interfaceClass = std::move(interfaceClass);
    device.interfaceProtocol = std::move(interfaceProtocol);
    device.ttyNumbers = std::move(ttyNumbers);
    device.usbNumbers = std::move(usbNumbers);
    return device;
}

constexpr unsigned Dialout = 20;
constexpr unsigned Uucp = 14;
constexpr unsigned Users = 100;

// A machine made up for each case: a user (1000, "tech") in the group users,
// a dialout ttyUSB0, the files, processes and devices a test lays out.
class FakeFacts : public SystemFacts {
public:
    // No value means that there is no such node, which differs from a node listed with a mode that
    // shuts the user out.
    std::optional<DeviceNode> deviceNode(const std::string& path) const override {
        const auto found = nodes.find(path);
        return found != nodes.end() ? std::optional(found->second) : std::nullopt;
    }
    // A group without a name is given as its number, so 55 becomes "55"; userName does the same
    // for users.
    std::string groupName(unsigned group) const override {
        const auto found = groupNames.find(group);
        return found != groupNames.end() ? found->second : std::to_string(group);
    }
    std::vector<unsigned> sessionGroups() const override { return session; }
    std::vector<unsigned> accountGroups() const override { return account; }
    // Takes one step through links and does not follow chains, so a test must map a link straight
    // to its final path. A path not listed is its own real path.
    std::string realPath(const std::string& path) const override {
        const auto found = links.find(path);
        return found != links.end() ? found->second : path;
    }
    std::optional<std::string> fileText(const std::string& path) const override {
        const auto found = files.find(path);
        return found != files.end() ? std::optional(found->second) : std::nullopt;
    }
    std::vector<RunningProcess> processes() const override { return running; }
    // Also true for the processes in hidden, which processes() leaves out, so a test can have a
    // process that runs but cannot be looked at.
    bool isRunning(int pid) const override {
        return std::any_of(running.begin(), running.end(),
                           [&](const RunningProcess& p) { return p.pid == pid; }) ||
               hidden.count(pid) != 0;
    }
    // The second argument is ignored: a path gives the same answer with either value.
    PathState pathState(const std::string& path, bool) const override {
        const auto found = paths.find(path);
        return found != paths.end() ? found->second : PathState{};
    }
    bool spaceLeft(const std::string&) const override { return space; }
    unsigned userId() const override { return user; }
    std::string userName(unsigned id) const override {
        const auto found = userNames.find(id);
        return found != userNames.end() ? found->second : std::to_string(id);
    }
    // The name goes through realPath first, so a link and the device behind it give the same
    // record. An entry stored under the link's own name would not be found.
    TtyDevice ttyDevice(const std::string& device) const override {
        const auto found = ttys.find(realPath(device));
        return found != ttys.end() ? found->second : TtyDevice{};
    }
    std::string commandLine(int pid) const override {
        const auto found = commandLines.find(pid);
        return found != commandLines.end() ? found->second : "";
    }
    // Gives just the files directly in the folder: for "/a", the file "/a/x" gives "x" and
    // "/a/b/y" is left out. The folder must come without a slash at its end, since one is added
    // here.
    std::vector<std::string> filesIn(const std::string& folder) const override {
        std::vector<std::string> names;
        const std::string prefix = folder + "/";
        for (const auto& [path, text] : files) {
            if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos) {
                names.push_back(path.substr(prefix.size()));
            }
        }
        return names;
    }

    std::map<std::string, DeviceNode> nodes{{"/dev/ttyUSB0", {Dialout, 0660}}};
    std::map<unsigned, std::string> groupNames{
        {Dialout, "dialout"}, {Uucp, "uucp"}, {Users, "users"}};
    // Groups of the running session and of the account are held apart, so a test can add Dialout
    // to one alone. By default neither has it, and the user has no group access to ttyUSB0.
    std::vector<unsigned> session{Users};
    std::vector<unsigned> account{Users};
    std::map<std::string, std::string> links;
    std::map<std::string, std::string> files;
    std::vector<RunningProcess> running{{1, "systemd", {}}, {4711, "bash", {"/dev/pts/0"}}};
    std::set<int> hidden; // running, but not to be seen in the process list
    std::map<std::string, PathState> paths;
    bool space = true;
    unsigned user = 1000;
    std::map<unsigned, std::string> userNames{{0, "root"}, {1000, "tech"}};
    std::map<std::string, TtyDevice> ttys; // by the device's real path
    std::map<int, std::string> commandLines;
};
