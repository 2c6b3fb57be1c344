/*
 * Adds the low latency flag to a serial driver's settings through a pair of ioctls and later takes
 * it off again. `begin` reads the settings and writes them back with the flag; `end` needs the
 * same descriptor, still open, to restore them.
 */
#include "lowlatency.h"

#include <sys/ioctl.h>

namespace {

class SystemSerialDriverCalls : public SerialDriverCalls {
public:
    std::optional<serial_struct> settings(int descriptor) const override {
        serial_struct settings{};
        if (::ioctl(descriptor, TIOCGSERIAL, &settings) != 0) {
            return std::nullopt;
        }
        return settings;
    }

    bool setSettings(int descriptor, const serial_struct& settings) const override {
        serial_struct copy = settings;
        return ::ioctl(descriptor, TIOCSSERIAL, &copy) == 0;
    }
};

} // namespace

const SerialDriverCalls& systemSerialDriverCalls() {
    static const SystemSerialDriverCalls calls;
    return calls;
}

void LowLatency::begin(int descriptor, const SerialDriverCalls& calls) {
    // Kept by address for `end`, so the object must live until then.
    calls_ = &calls;
    before_.reset();
    const std::optional<serial_struct> now = calls.settings(descriptor);
    if (!now || (now->flags & ASYNC_LOW_LATENCY) != 0) {
        return;
    }
    serial_struct wanted = *now;
    wanted.flags |= ASYNC_LOW_LATENCY;
    if (calls.setSettings(descriptor, wanted)) {
        // Remembered only once the driver has accepted the change, so `end` leaves alone a flag
        // that was already set.
        before_ = now;
    }
}

void LowLatency::end(int descriptor) {
    if (before_ && calls_ != nullptr) {
        calls_->setSettings(descriptor, *before_);
    }
    before_.reset();
}
