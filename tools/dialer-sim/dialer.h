#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The dialer as the programmer meets it on the line: it answers the wake-up
// byte with its ready answer, stores each frame's 16 bytes at the frame's
// block address and echoes them. Faults make it misbehave for the tests.
struct DialerFaults {
    int corruptEvery = 0; // every n-th echo has its first byte changed
    int dropEvery = 0;    // every n-th frame is stored but not echoed
    int garbageEvery = 0; // every n-th reply has a stray byte before it
    bool noReady = false; // the wake-up byte is never answered
    int hangUpAfter = -1; // after this many frames nothing more is stored or answered
};

class SimulatedDialer {
public:
    static constexpr int MemorySize = 0x10000;
    static constexpr int BlockSize = 16;
    static constexpr int FrameSize = 18;
    static constexpr std::uint8_t WakeUp = 0xAA;
    static constexpr std::uint8_t Ack = 0x06;
    static constexpr std::uint8_t Garbage = 0x5A;

    explicit SimulatedDialer(DialerFaults faults = {});

    // One byte from the programmer; gives the reply it calls for, if any.
    std::vector<std::uint8_t> receive(std::uint8_t byte);
    // The line has been quiet for a while: an unfinished frame is dropped.
    void linePaused() { frame_.clear(); }
    bool inFrame() const { return !frame_.empty(); }

    const std::array<std::uint8_t, MemorySize>& memory() const { return memory_; }
    // Block addresses written at least once, in ascending order.
    std::vector<int> writtenBlocks() const;
    bool isWritten(int address) const { return written_[address / BlockSize]; }
    int framesReceived() const { return frames_; }
    bool hungUp() const { return faults_.hangUpAfter >= 0 && frames_ >= faults_.hangUpAfter; }

private:
    std::vector<std::uint8_t> reply(std::vector<std::uint8_t> bytes);

    DialerFaults faults_;
    bool awake_ = false;
    std::vector<std::uint8_t> frame_;
    int frames_ = 0;
    int replies_ = 0;
    std::array<std::uint8_t, MemorySize> memory_{};
    std::array<bool, MemorySize / BlockSize> written_{};
};
