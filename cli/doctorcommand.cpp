/*
 * Turns checks on the serial ports and the settings store into a printed report and an exit
 * status. doctorReport judges by the facts it is handed and prints nothing; doctorCommand gathers
 * the ports, supplies the live facts, writes the text and picks the status. Each result goes
 * through add, which appends its lines and updates the blocked flag together, so the closing
 * sentence and the exit status agree.
 */
#include "doctorcommand.h"

#include "terminal.h"

#include "link/hints/portchecks.h"
#include "store/devicemap.h"

namespace {

// Each word is padded to six characters so that the findings line up.
const char* verdictWord(Verdict verdict) {
    switch (verdict) {
    case Verdict::Ok:
        return "ok    ";
    case Verdict::Note:
        return "note  ";
    case Verdict::Fails:
        return "FAIL  ";
    }
    return "";
}

void add(DoctorReport& report, const CheckResult& result) {
    report.text += std::string("  ") + verdictWord(result.verdict) + result.found + "\n";
    if (!result.cure.empty()) {
        report.text += "        " + result.cure + "\n";
    }
    // Once set, the flag stays set: an Ok after a Fails does not clear it.
    report.blocked = report.blocked || result.verdict == Verdict::Fails;
}

} // namespace

DoctorReport doctorReport(const std::vector<std::string>& ports, const std::string& storePath,
                          const SystemFacts& facts) {
    DoctorReport report;
    if (ports.empty()) {
        report.text += "Ports\n";
        add(report, {Verdict::Fails, "No serial port is listed.",
                     "Plug the dialer's cable in (ls /dev/ttyUSB* /dev/ttyACM* tells its name), "
                     "or name the port with --port."});
    }
    for (const std::string& port : ports) {
        report.text += "Port " + port + "\n";
        for (const CheckResult& result : portChecks(port, facts)) {
            add(report, result);
        }
    }
    report.text += "Settings store " + storePath + "\n";
    add(report, storeCheck(storePath, facts));
    report.text += report.blocked ? "Something stands in the way: see FAIL above.\n"
                                  : "Nothing stands in the way.\n";
    return report;
}

ExitCode doctorCommand(const Invocation& invocation, const SystemPortNames& systemPorts) {
    const std::string storePath = settingsStorePath(invocation);
    std::vector<std::string> ports;
    for (const QString& port : invocation.ports) {
        ports.push_back(port.toStdString());
    }
    // Ports named with --port are checked as given; the store is opened here only to list ports
    // when none was named.
    if (ports.empty()) {
        SettingsStore store(storePath);
        ports = portList(systemPorts(), store);
    }
    const DoctorReport report = doctorReport(ports, storePath, liveSystemFacts());
    writeOut(report.text);
    return report.blocked ? ExitCode::Blocked : ExitCode::Success;
}
