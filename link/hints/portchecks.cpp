/*
 * Examines a serial port and the settings store for common causes of trouble, and words each
 * finding with its cure. Each check asks SystemFacts and gives a CheckResult: Ok with a finding,
 * Note for something that may disturb, Fails for something that stands in the way. portChecks runs
 * the port's checks in turn and leaves out those that need a device when deviceCheck finds none;
 * the hints call some of the same checks singly. The checks only read, and changes to the machine
 * are left to the user as commands in the cure text. Inside a check the order of the tests
 * matters, since the first one that applies decides the result.
 */
#include "portchecks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Where udev keeps the properties of a device by its numbers.
const std::string UdevData = "/run/udev/data/c";
// Searched in this order by brlttyRuleFor, which stops at the first rule file that matches.
constexpr const char* UdevRuleFolders[] = {"/usr/lib/udev/rules.d", "/lib/udev/rules.d",
                                           "/etc/udev/rules.d"};
constexpr const char* BrlttyPrograms[] = {"/usr/bin/brltty", "/bin/brltty", "/usr/sbin/brltty"};
// Masking a systemd unit puts a symbolic link to /dev/null at this path, which is what brlttyCheck
// looks for.
const std::string BrlttyUdevUnit = "/etc/systemd/system/brltty-udev.service";
const std::string BrlttyCure = "Without a braille display, remove it (sudo apt remove brltty) or "
                               "mask it (sudo systemctl mask --now brltty-udev.service "
                               "brltty.service).";
// Drivers of modems, whose ports ModemManager probes under any filter policy
// but allowlist-only.
constexpr const char* ModemDrivers[] = {"option", "qcserial", "sierra"};
// The driver that turns the low-latency flag into a 1 ms latency timer.
constexpr const char* LowLatencyDriver = "ftdi_sio";

bool contains(const std::vector<unsigned>& groups, unsigned group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// An Ok result carries no cure, as there is nothing to do.
CheckResult ok(std::string found) {
    return {Verdict::Ok, std::move(found), {}};
}

// The cure for a user who lacks a group that would let them in.
std::string joinGroupCure(const std::string& group) {
    return "Add yourself to the group " + group + " (sudo usermod -aG " + group +
           " $USER), then log out and in again.";
}

// Always at least four octal digits, so that the special bits show: 0755 gives "0755", 03775 gives
// "3775". The mask limits the text to four digits, which fit the buffer with its closing zero.
std::string modeText(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777u);
    return text;
}

// Compares the whole name and gives the first match. The pointer leads into the caller's vector
// and is valid only while that vector lives unchanged.
const RunningProcess* processNamed(const std::vector<RunningProcess>& processes,
                                   std::string_view name) {
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [&](const RunningProcess& p) { return p.name == name; });
    return found == processes.end() ? nullptr : &*found;
}

// "minicom (process 812), screen (process 4712)": the holders with a name.
std::string holderNames(const std::vector<PortHolder>& holders) {
    std::string names;
    for (const PortHolder& holder : holders) {
        if (!holder.name.empty()) {
            names += (names.empty() ? "" : ", ") + holder.name + " (process " +
                     std::to_string(holder.pid) + ")";
        }
    }
    return names;
}

// "root, tech": the users of the holders the process list cannot see, each once.
std::string holderUsers(const std::vector<PortHolder>& holders) {
    // A vector, searched before each addition, keeps the users in the order in which they were
    // met.
    std::vector<std::string> users;
    for (const PortHolder& holder : holders) {
        if (holder.name.empty() && !holder.user.empty() &&
            std::find(users.begin(), users.end(), holder.user) == users.end()) {
            users.push_back(holder.user);
        }
    }
    std::string joined;
    for (const std::string& user : users) {
        joined += (joined.empty() ? "" : ", ") + user;
    }
    return joined;
}

// The filter policy ModemManager runs with: its --filter-policy, else its default.
std::string filterPolicy(const std::string& commandLine) {
    const std::string option = "--filter-policy";
    const auto at = commandLine.find(option);
    if (at == std::string::npos) {
        return "strict";
    }
    // In "/usr/sbin/ModemManager --filter-policy=strict" the option begins at 23 and is 15 long,
    // so the value starts at 39. SystemFacts joins words with spaces, so the form with a separate
    // value word has its value at the same distance. An option with nothing after it counts as not
    // given.
    const auto start = at + option.size() + 1; // after "=" or " "
    if (start >= commandLine.size()) {
        return "strict";
    }
    const auto end = commandLine.find(' ', start);
    // Without a further space `end` is npos, which as a length takes all the rest. The value is
    // put in lower case afterwards because probes() compares with lower-case names.
    std::string policy = commandLine.substr(start, end == std::string::npos ? end : end - start);
    std::transform(policy.begin(), policy.end(), policy.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return policy;
}

// Whether the property is set to 1 on the serial device or on the USB device behind it, as a rule
// may have put it on either. Numbers such as "188:0" lead to the file /run/udev/data/c188:0. An
// empty number or an unreadable file counts as not set.
bool udevSays(const TtyDevice& tty, const std::string& property, const SystemFacts& facts) {
    for (const std::string& numbers : {tty.ttyNumbers, tty.usbNumbers}) {
        if (numbers.empty()) {
            continue;
        }
        const std::string data = facts.fileText(UdevData + numbers).value_or("");
        // Properties stand one to a line as "E:NAME=value". The newline put in front lets the
        // first line match as well, while the one in the search text keeps the match at the start
        // of a line.
        if (contains("\n" + data, "\nE:" + property + "=1")) {
            return true;
        }
    }
    return false;
}

// Whether ModemManager's filter would let it probe the port. The strict
// policies probe a port only where the device looks like a modem: a modem
// driver's port, or an ACM interface that speaks AT commands (protocols 1 to
// 6); legacy and default probe every serial port, allowlist-only none but
// those tagged for it.
bool probes(const std::string& policy, const TtyDevice& tty) {
    if (policy == "allowlist-only" || policy == "whitelist-only") {
        return false;
    }
    if (policy == "strict" || policy == "paranoid") {
        const bool modemDriver = std::any_of(std::begin(ModemDrivers), std::end(ModemDrivers),
                                             [&](const char* d) { return tty.driver == d; });
        // The protocol is text of two hexadecimal digits, so comparing strings gives the order of
        // the numbers: "01" and "06" are inside, "00" and "ff" outside. An empty text sorts before
        // "01" and is outside too.
        const bool atCommands = tty.interfaceClass == "02" && tty.interfaceProtocol >= "01" &&
                                tty.interfaceProtocol <= "06";
        return modemDriver || atCommands;
    }
    // Taking an unknown policy as one that probes errs towards a warning.
    return true; // legacy, default, and a policy not known here
}

// A USB id part as brltty's rules write it in ENV{PRODUCT}: without leading zeros.
std::string productPart(std::string hex) {
    // "0403" gives "403". For "0000" no other digit is found, and the limit of size - 1 keeps the
    // last zero, giving "0".
    hex.erase(0, std::min(hex.find_first_not_of('0'), hex.size() - 1));
    return hex;
}

// The brltty rule file that matches the USB device `usbId` ("1a86:7523"), by
// its ATTRS{idVendor} and ATTRS{idProduct} or by ENV{PRODUCT}; empty when none does.
std::string brlttyRuleFor(const std::string& usbId, const SystemFacts& facts) {
    // For "0403:6001" the attributes searched for are idVendor}=="0403" and idProduct}=="6001",
    // with their zeros, and the product value begins PRODUCT}=="403/6001/. Its closing slash keeps
    // 6001 from matching a longer number and leaves the device version that follows open.
    const auto colon = usbId.find(':');
    const std::string vendor = usbId.substr(0, colon);
    const std::string product = usbId.substr(colon + 1);
    const std::string attributes[] = {"idVendor}==\"" + vendor + "\"",
                                      "idProduct}==\"" + product + "\""};
    const std::string productValue =
        "PRODUCT}==\"" + productPart(vendor) + "/" + productPart(product) + "/";
    for (const char* folder : UdevRuleFolders) {
        for (const std::string& name : facts.filesIn(folder)) {
            if (!contains(name, "brltty")) {
                continue;
            }
            const std::string path = std::string(folder) + "/" + name;
            const std::string rules = facts.fileText(path).value_or("");
            std::size_t start = 0;
            while (start < rules.size()) {
                // A last line without a newline ends at the size of the text; `start` then lies
                // beyond it and the loop ends. The view points into `rules` and is used only
                // within this turn.
                const auto end = std::min(rules.find('\n', start), rules.size());
                const std::string_view line(rules.data() + start, end - start);
                // Vendor and product must stand on the same line, since each alone would match
                // other devices. Lines that begin with # are comments and do not count.
                if (!line.starts_with('#') &&
                    (contains(line, productValue) ||
                     (contains(line, attributes[0]) && contains(line, attributes[1])))) {
                    return path;
                }
                start = end + 1;
            }
        }
    }
    return {};
}

} // namespace

CheckResult deviceCheck(const std::string& device, const SystemFacts& facts) {
    if (!facts.deviceNode(device)) {
        return {Verdict::Fails, "There is no device " + device + ".",
                "Plug the cable in and see which name it gets (ls /dev/ttyUSB* /dev/ttyACM*); "
                "one that is gone at once is taken by brltty."};
    }
    // For a symbolic link the text names the device it leads to as well, as in
    // "/dev/serial/by-id/... (/dev/ttyUSB0)".
    const std::string node = facts.realPath(device);
    return ok("The device " + device + (node != device ? " (" + node + ")" : "") + " is there.");
}

// Works out from owner, group and mode who may use the port. It gives nothing when there is no
// device node, which is deviceCheck's matter to report.
std::optional<CheckResult> groupCheck(const std::string& device, const SystemFacts& facts) {
    const std::optional<DeviceNode> node = facts.deviceNode(device);
    if (!node) {
        return std::nullopt;
    }
    // Root comes first because the permission bits do not bind it; the owner comes next because
    // the system applies the owner's bits to the owner and not the group's.
    if (facts.userId() == 0) {
        return ok("You are root, who may open every device.");
    }
    if (node->owner == facts.userId() && (node->mode & 0600) == 0600) {
        return ok("The device " + device + " is yours.");
    }
    // The group needs both reading and writing: 0660 passes, 0620 and 0600 do not. Joining the
    // group would not help in those cases, so the cure is another one.
    if ((node->mode & 060) != 060) {
        return CheckResult{Verdict::Fails,
                           "Only the owner of " + device + " may read and write it.",
                           "Use it as its owner (" + facts.userName(node->owner) +
                               "), or have it given to the group dialout (a udev rule with "
                               "GROUP=\"dialout\", MODE=\"0660\")."};
    }
    const std::string group = facts.groupName(node->group);
    const std::string belongs = "The device " + device + " belongs to the group " + group;
    // The session is asked before the account. A process gets its groups at login, so a user added
    // to the group since then has it in the database but not in this session, and only needs to
    // log in again.
    if (contains(facts.sessionGroups(), node->group)) {
        return ok(belongs + ", and this session has that group.");
    }
    if (contains(facts.accountGroups(), node->group)) {
        return CheckResult{Verdict::Fails,
                           belongs + ". You are in that group, but this session began before you "
                                     "were added to it.",
                           "Log out and in again."};
    }
    return CheckResult{Verdict::Fails, belongs + ", and you are not in it.", joinGroupCure(group)};
}

// `refused` says that opening the port has already failed as busy. A holder then explains the
// failure even without a lock file, and the result is Fails even when nobody is found. Without it,
// a process that merely has the port open gives a Note.
CheckResult holderCheck(const std::string& device, const std::vector<RunningProcess>& processes,
                        const SystemFacts& facts, bool refused) {
    const PortHolders held = portHolders(device, processes, facts);
    const bool locked = std::any_of(held.processes.begin(), held.processes.end(),
                                    [](const PortHolder& holder) { return holder.locked; });
    const std::string names = holderNames(held.processes);
    const std::string users = holderUsers(held.processes);
    // Names are preferred; users are told only when no holder has a name. With neither, the
    // sentence stays general and the cure is empty, since there is nobody to point to.
    const std::string holds = !names.empty()   ? "Another program holds the port: " + names
                              : !users.empty() ? "The port is held by a program of user " + users
                                               : "Another program holds the port";
    const std::string cure =
        names.empty() && users.empty() ? "" : "End it, or wait until it is done with the port.";
    // Live holders come before a stale lock: as long as one of them keeps the port, removing an
    // old lock file would not free it.
    if (locked || (refused && !held.processes.empty())) {
        return {Verdict::Fails, holds + ".", cure};
    }
    if (!held.staleLock.empty()) {
        // The serial layer removes a stale lock of its own user; this one is
        // another user's, left by a program that ended (often one run with sudo).
        return {Verdict::Fails,
                "The lock file " + held.staleLock + " is left from a program that has ended.",
                "Remove it (sudo rm " + held.staleLock + ")."};
    }
    // Neither a holder nor a stale lock was found, yet the port was refused, so the result must
    // not fall through to "Nobody else".
    if (refused) {
        return {Verdict::Fails, holds + ".", cure};
    }
    if (!held.processes.empty()) {
        return {Verdict::Note,
                "Another program has the port open: " + names +
                    "; it may take the "
                    "dialer's answers.",
                "End it before sending."};
    }
    return ok("Nobody else has the port open or locked.");
}

CheckResult modemManagerCheck(const std::string& device,
                              const std::vector<RunningProcess>& processes,
                              const SystemFacts& facts) {
    // The name has 12 characters and so fits within the 15 the kernel keeps.
    const RunningProcess* manager = processNamed(processes, "ModemManager");
    if (manager == nullptr) {
        return ok("ModemManager is not running.");
    }
    const std::string policy = filterPolicy(facts.commandLine(manager->pid));
    const TtyDevice tty = facts.ttyDevice(device);
    // The ignore property is tested first and settles the matter under any policy. The process
    // property below does the opposite and lets the port be probed even where the policy alone
    // would leave it.
    if (udevSays(tty, "ID_MM_DEVICE_IGNORE", facts)) {
        return ok("ModemManager is running; the udev property ID_MM_DEVICE_IGNORE keeps it off "
                  "this port.");
    }
    if (!udevSays(tty, "ID_MM_DEVICE_PROCESS", facts) && !probes(policy, tty)) {
        return ok("ModemManager is running; its filter policy (" + policy +
                  ") leaves this port alone.");
    }
    // A udev rule needs the USB ids to single out the adapter, so a port without them gets only
    // the advice to stop the service. With ids, "1a86:7523" is split at the colon into the two
    // attribute values.
    std::string cure = "Stop it (sudo systemctl stop ModemManager).";
    if (!tty.usbId.empty()) {
        const auto colon = tty.usbId.find(':');
        cure = "Keep it off the adapter with a udev rule in /etc/udev/rules.d/99-tarvik.rules "
               "(ATTRS{idVendor}==\"" +
               tty.usbId.substr(0, colon) + "\", ATTRS{idProduct}==\"" +
               tty.usbId.substr(colon + 1) +
               "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"), or stop it (sudo systemctl stop "
               "ModemManager).";
    }
    return {Verdict::Fails,
            "ModemManager is running, and its filter policy (" + policy +
                ") lets it probe this port for a modem, holding it open for some seconds.",
            cure};
}

// Goes from the cheapest grounds for an all-clear to the costliest: no program, a masked service,
// a port not on USB, and last a search through the rule files.
CheckResult brlttyCheck(const std::string& device, const SystemFacts& facts) {
    const bool installed =
        std::any_of(std::begin(BrlttyPrograms), std::end(BrlttyPrograms),
                    [&](const char* p) { return facts.pathState(p, false).exists; });
    if (!installed) {
        return ok("brltty is not installed.");
    }
    // realPath gives back the path itself when the unit does not exist, so a missing unit does not
    // pass for a masked one.
    if (facts.realPath(BrlttyUdevUnit) == "/dev/null") {
        return ok("brltty is installed; its udev service is masked.");
    }
    // With no device there is no USB id to look up in the rules. The result is therefore only a
    // Note, which still reaches the hint for a port that was not found.
    if (!facts.deviceNode(device)) {
        return {Verdict::Note,
                "brltty is installed, and may take a USB serial adapter for a braille display as "
                "it is plugged in.",
                BrlttyCure};
    }
    const std::string usbId = facts.ttyDevice(device).usbId;
    if (usbId.empty()) {
        return ok("brltty is installed; this port is not on USB.");
    }
    const std::string rule = brlttyRuleFor(usbId, facts);
    if (rule.empty()) {
        return ok("brltty is installed; its udev rules leave USB " + usbId + " alone.");
    }
    return {Verdict::Fails,
            "brltty is installed, and its udev rules (" + rule + ") take the adapter (USB " +
                usbId + ") for a braille display.",
            BrlttyCure};
}

// How long the adapter may hold back received bytes. Nothing is given when the driver is unknown,
// and portChecks then adds no line.
std::optional<CheckResult> latencyCheck(const std::string& device, const SystemFacts& facts) {
    const TtyDevice tty = facts.ttyDevice(device);
    if (tty.driver.empty()) {
        return std::nullopt;
    }
    const std::string driver = "The driver is " + tty.driver;
    if (!tty.latencyTimer) {
        return ok(driver + ", which has no latency timer.");
    }
    const std::string timer =
        driver + ", its latency timer " + std::to_string(*tty.latencyTimer) + " ms";
    // A timer of 1 ms or less cannot usefully be lowered. Above that, the driver decides: ftdi_sio
    // lowers it on request while sending, so even 16 ms is Ok there, while with another driver the
    // user has to lower it by hand.
    if (*tty.latencyTimer <= 1) {
        return ok(timer + ".");
    }
    if (tty.driver == LowLatencyDriver) {
        return ok(timer + "; the programmer asks it for low latency (1 ms) while it sends.");
    }
    return CheckResult{Verdict::Note,
                       timer + ", which low latency does not lower: each record may wait up to " +
                           std::to_string(*tty.latencyTimer) + " ms longer for its echo.",
                       "Lower it (echo 1 | sudo tee /sys/class/tty/" +
                           std::filesystem::path(facts.realPath(device)).filename().string() +
                           "/device/latency_timer)."};
}

// Looks at the folder and not at the store file. Each trouble found is a Note, as it costs only
// the remembered port and does not hinder sending.
CheckResult storeCheck(const std::string& storePath, const SystemFacts& facts) {
    const std::string folder = std::filesystem::path(storePath).parent_path().string();
    const std::string named = "The settings store's folder " + folder;
    const std::optional<DeviceNode> node = facts.deviceNode(folder);
    if (!node) {
        // Mode 3775 is 2000 for set-group-id, so that new files take the folder's group, 1000 for
        // the sticky bit, and 775 for full use by owner and group.
        return {Verdict::Note, named + " is missing, so no port is remembered.",
                "Make it (sudo install -d -g dialout -m 3775 " + folder + ")."};
    }
    const std::string group = facts.groupName(node->group);
    const std::string described = named + " belongs to " + facts.userName(node->owner) + ":" +
                                  group + ", mode " + modeText(node->mode);
    if (facts.pathState(folder, true).useError != 0) {
        // Joining the group helps only if the group has all three rights and the session lacks it:
        // 0775 & 070 is 070, 0755 & 070 is 050. Otherwise the folder itself has to change.
        const bool joinable =
            (node->mode & 070) == 070 && !contains(facts.sessionGroups(), node->group);
        return {Verdict::Note, described + "; you may not write in it, so no port is remembered.",
                joinable ? joinGroupCure(group)
                         : "Give it to the group dialout (sudo chgrp dialout " + folder +
                               " && sudo chmod 3775 " + folder + ")."};
    }
    // The sticky bit matters only where the group or others may write: 0775 gives a Note, as 0775
    // & 022 is 022, while 0755 gives 0 and passes. With the bit set, a file can be replaced only
    // by its owner, the folder's owner or root.
    if ((node->mode & 01000) == 0 && (node->mode & 022) != 0) {
        return {Verdict::Note,
                described + ": without the sticky bit, users who may write in it can replace each "
                            "other's files.",
                "sudo chmod 3775 " + folder};
    }
    return ok(described + ", and you may write in it.");
}

// The results stand in the order in which they are to be read, the device first. The process list
// is taken once, before the checks, so that the holder and ModemManager checks see the same
// processes.
std::vector<CheckResult> portChecks(const std::string& portName, const SystemFacts& facts) {
    const std::string device = devicePath(portName);
    const std::vector<RunningProcess> processes = facts.processes();
    std::vector<CheckResult> results{deviceCheck(device, facts)};
    const bool there = results.front().verdict == Verdict::Ok;
    if (there) {
        // groupCheck has no result only where the device node is missing, so it is called and its
        // result taken only after deviceCheck has found the node.
        results.push_back(*groupCheck(device, facts));
        results.push_back(holderCheck(device, processes, facts));
        results.push_back(modemManagerCheck(device, processes, facts));
    }
    // Runs also when the device is missing, since brltty taking the adapter is one reason for a
    // port to vanish.
    results.push_back(brlttyCheck(device, facts));
    if (const std::optional<CheckResult> latency =
            there ? latencyCheck(device, facts) : std::nullopt) {
        results.push_back(*latency);
    }
    return results;
}
