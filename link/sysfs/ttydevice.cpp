/*
 * Looks a serial port up in the kernel's device tree and gathers what is told there as short
 * strings. The node name leads through class/tty to a canonical device folder, and the searches
 * climb from it towards the root, since driver, USB interface and USB device sit at different
 * heights. A file or link that cannot be read leaves its field empty and raises nothing.
 */
#include "ttydevice.h"

#include <charconv>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    return line;
}

std::optional<int> number(const std::optional<std::string>& text) {
    int value = 0;
    if (!text || text->empty()) {
        return std::nullopt;
    }
    // Digits at the front are enough: "16" gives 16, while text that starts with no digit or
    // overflows an int gives none.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    return error == std::errc() ? std::optional<int>(value) : std::nullopt;
}

// The driver bound to a device, by the name of the folder its link leads to;
// the generic serial port layer's own ("port", "ctrl" of the bus
// serial-base) gives way to the driver of the device it serves.
std::string driverOf(fs::path device, const fs::path& root) {
    std::error_code error;
    for (; device.has_relative_path() && device != root; device = device.parent_path()) {
        // A folder without a driver link fails here, and the climb goes on to its parent. A link
        // ending in "bus/usb-serial/drivers/ftdi_sio" has "usb-serial" two levels above its name,
        // so "ftdi_sio" is returned.
        const fs::path driver = fs::read_symlink(device / "driver", error);
        if (error) {
            error.clear();
            continue;
        }
        if (driver.parent_path().parent_path().filename() != "serial-base") {
            return driver.filename().string();
        }
    }
    return {};
}

// The nearest folder from `device` up the tree that holds `file`; empty when none does.
fs::path holding(fs::path device, const fs::path& root, const char* file) {
    std::error_code error;
    for (; device.has_relative_path() && device != root; device = device.parent_path()) {
        if (fs::exists(device / file, error)) {
            return device;
        }
    }
    return {};
}

std::string lineOf(const fs::path& folder, const char* file) {
    // Without the test an empty folder would make the file a relative path, looked up in the
    // working directory.
    return folder.empty() ? std::string() : firstLine(folder / file).value_or("");
}

} // namespace

TtyDevice SysfsTree::device(const std::string& ttyName) const {
    TtyDevice found;
    if (ttyName.empty() || ttyName.find('/') != std::string::npos) {
        return found;
    }
    std::error_code error;
    // Both paths are made canonical so that the climbs, which compare folders with the root by
    // name, stop there.
    const fs::path root = fs::canonical(root_, error);
    const fs::path device =
        fs::canonical(fs::path(root_) / "class/tty" / ttyName / "device", error);
    if (error) {
        return found;
    }
    found.driver = driverOf(device, root);
    found.latencyTimer = number(firstLine(device / "latency_timer"));
    const fs::path usb = holding(device, root, "idVendor");
    if (!usb.empty()) {
        found.usbId = lineOf(usb, "idVendor") + ":" + lineOf(usb, "idProduct");
        found.usbNumbers = lineOf(usb, "dev");
    }
    const fs::path interface = holding(device, root, "bInterfaceClass");
    found.interfaceClass = lineOf(interface, "bInterfaceClass");
    found.interfaceProtocol = lineOf(interface, "bInterfaceProtocol");
    found.ttyNumbers = firstLine(fs::path(root_) / "class/tty" / ttyName / "dev").value_or("");
    return found;
}

std::string ttyNameOf(const std::string& portName) {
    const fs::path path =
        portName.starts_with('/') ? fs::path(portName) : "/dev" / fs::path(portName);
    std::error_code error;
    const fs::path node = fs::canonical(path, error);
    // A node that does not exist, such as an unplugged "/dev/ttyUSB9", still gives the last part
    // of its path, "ttyUSB9".
    return (error ? path : node).filename().string();
}
