#pragma once

#include "tempfolder.h"

#include <filesystem>
#include <string>

// A folder laid out as the kernel's /sys for the serial devices of a test:
// each tty under class/tty with its device link into devices/, the device's
// driver linked from bus/, and the USB device above it with its ids.
class FakeSysfs {
public:
    FakeSysfs() {
        // A built-in port as recent kernels show it: the generic serial port
        // layer's two devices between the tty and the port's own driver.
        device("pnp0/00:00", "pnp", "serial");
        device("pnp0/00:00/00:00:0", "serial-base", "ctrl");
        tty("ttyS0", device("pnp0/00:00/00:00:0/00:00:0.0", "serial-base", "port"));
    }

    std::string root() const { return folder_.file("sys"); }

    // A USB adapter with `vendor`:`product`: a tty on a usb-serial port of
    // `driver` (ftdi_sio, cp210x, ch341), with a latency timer when one is given.
    void usbSerial(const std::string& name, const std::string& driver, const std::string& vendor,
                   const std::string& product, int latencyTimer = -1) {
        const std::string usb = usbDevice(name, vendor, product);
        usbInterface(usb, "ff", "00");
        const auto port = device(usb + "/1-1:1.0/" + name, "usb-serial", driver);
        if (latencyTimer >= 0) {
            writeBytes((port / "latency_timer").string(), std::to_string(latencyTimer) + "\n");
        }
        tty(name, port);
    }

    // A USB device of a class the kernel drives itself (cdc_acm): the tty is
    // on the USB interface, of class 02 and the protocol given (01: AT commands).
    void usbInterfaceTty(const std::string& name, const std::string& driver,
                         const std::string& vendor, const std::string& product,
                         const std::string& protocol = "01") {
        const std::string usb = usbDevice(name, vendor, product);
        tty(name, device(usb + "/1-1:1.0", "usb", driver));
        usbInterface(usb, "02", protocol);
    }

private:
    std::filesystem::path sys() const { return folder_.file("sys"); }

    std::string usbDevice(const std::string& name, const std::string& vendor,
                          const std::string& product) {
        const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-" + name;
        const auto folder = sys() / "devices" / usb;
        std::filesystem::create_directories(folder);
        writeBytes((folder / "idVendor").string(), vendor + "\n");
        writeBytes((folder / "idProduct").string(), product + "\n");
        writeBytes((folder / "dev").string(), "189:" + std::to_string(++usbDevices_) + "\n");
        return usb;
    }

    void usbInterface(const std::string& usb, const std::string& interfaceClass,
                      const std::string& protocol) {
        const auto folder = sys() / "devices" / usb / "1-1:1.0";
        std::filesystem::create_directories(folder);
        writeBytes((folder / "bInterfaceClass").string(), interfaceClass + "\n");
        writeBytes((folder / "bInterfaceProtocol").string(), protocol + "\n");
    }

    std::filesystem::path device(const std::string& path, const std::string& bus,
                                 const std::string& driver) {
        const auto folder = sys() / "devices" / path;
        const auto driverFolder = sys() / "bus" / bus / "drivers" / driver;
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(driverFolder);
        std::filesystem::create_directory_symlink(driverFolder, folder / "driver");
        return folder;
    }

    void tty(const std::string& name, const std::filesystem::path& device) {
        const auto folder = sys() / "class/tty" / name;
        std::filesystem::create_directories(folder);
        std::filesystem::create_directory_symlink(device, folder / "device");
        writeBytes((folder / "dev").string(), "188:" + std::to_string(ttys_++) + "\n");
    }

    TempFolder folder_;
    int usbDevices_ = 0;
    int ttys_ = 0;
};
