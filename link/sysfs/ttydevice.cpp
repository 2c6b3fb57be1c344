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
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    return error == std::errc() ? std::optional<int>(value) : std::nullopt;
}

// The driver bound to a device, by the name of the folder its link leads to;
// the generic serial port layer's own ("port", "ctrl" of the bus
// serial-base) gives way to the driver of the device it serves.
std::string driverOf(fs::path device, const fs::path& root) {
    std::error_code error;
    for (; device.has_relative_path() && device != root; device = device.parent_path()) {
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

// The vendor and product of the USB device that holds `device`, the nearest
// folder up the tree with them.
std::string usbIdOf(fs::path device, const fs::path& root) {
    for (; device.has_relative_path() && device != root; device = device.parent_path()) {
        const auto vendor = firstLine(device / "idVendor");
        const auto product = firstLine(device / "idProduct");
        if (vendor && product) {
            return *vendor + ":" + *product;
        }
    }
    return {};
}

} // namespace

TtyDevice SysfsTree::device(const std::string& ttyName) const {
    TtyDevice found;
    if (ttyName.empty() || ttyName.find('/') != std::string::npos) {
        return found;
    }
    std::error_code error;
    const fs::path root = fs::canonical(root_, error);
    const fs::path device =
        fs::canonical(fs::path(root_) / "class/tty" / ttyName / "device", error);
    if (error) {
        return found;
    }
    found.driver = driverOf(device, root);
    found.latencyTimer = number(firstLine(device / "latency_timer"));
    found.usbId = usbIdOf(device, root);
    return found;
}

std::string ttyNameOf(const std::string& portName) {
    const fs::path path =
        portName.starts_with('/') ? fs::path(portName) : "/dev" / fs::path(portName);
    std::error_code error;
    const fs::path node = fs::canonical(path, error);
    return (error ? path : node).filename().string();
}
