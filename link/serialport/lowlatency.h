#pragma once

#include <linux/serial.h>

#include <optional>

// The serial driver's settings of an open device (TIOCGSERIAL, TIOCSSERIAL),
// through which the port asks for low latency. Tests stand in for the driver.
class SerialDriverCalls {
public:
    virtual ~SerialDriverCalls() = default;

    // The device's settings; nullopt where the driver has no such call (a
    // pseudo-terminal).
    virtual std::optional<serial_struct> settings(int descriptor) const = 0;
    // False where the driver refuses them.
    virtual bool setSettings(int descriptor, const serial_struct& settings) const = 0;
};

// The calls of the system's serial drivers.
const SerialDriverCalls& systemSerialDriverCalls();

// Low latency for the time a port is open: a USB adapter's driver then passes
// received bytes on at once instead of at the end of its latency timer
// (ftdi_sio turns its 16 ms timer to 1 ms; drivers without a timer ignore the
// flag). Any user who may open the port may ask for it. A driver that refuses
// changes nothing, and nothing is said: the port works all the same, only
// slower.
class LowLatency {
public:
    // Sets ASYNC_LOW_LATENCY where it is not set already.
    void begin(int descriptor, const SerialDriverCalls& calls);
    // Puts the settings back as they were before `begin`, if it changed them.
    void end(int descriptor);

private:
    const SerialDriverCalls* calls_ = nullptr;
    std::optional<serial_struct> before_; // what to put back; empty when nothing was changed
};
