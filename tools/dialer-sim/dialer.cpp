/*
 * Consumes the line byte by byte: a wake-up byte between frames gets the ready answer, and from
 * then on every 18 bytes form a frame that is stored and echoed. Replies pass through reply(),
 * which may add a stray byte.
 */
#include "dialer.h"

SimulatedDialer::SimulatedDialer(DialerFaults faults) : faults_(faults) {}

std::vector<std::uint8_t> SimulatedDialer::receive(std::uint8_t byte) {
    if (hungUp()) {
        return {};
    }
    // Inside a frame the same value is ordinary data, so it counts as a wake-up only while no
    // frame is begun.
    if (frame_.empty() && byte == WakeUp) {
        if (faults_.noReady) {
            return {};
        }
        awake_ = true;
        std::vector<std::uint8_t> answer = {'T', 'A', 'R', 'V', 'I', 'K', ' ', 'S',
                                            'I', 'M', ' ', '1', '.', '0', Ack, Ack};
        return reply(std::move(answer));
    }
    if (!awake_) {
        return {};
    }
    frame_.push_back(byte);
    if (static_cast<int>(frame_.size()) < FrameSize) {
        return {};
    }
    // High byte first: 0x12 and 0x30 give 0x1230, which is block 291.
    const int address = frame_[0] << 8 | frame_[1];
    std::vector<std::uint8_t> payload(frame_.begin() + 2, frame_.end());
    frame_.clear();
    ++frames_;
    if (address % BlockSize == 0 && address + BlockSize <= MemorySize) {
        std::copy(payload.begin(), payload.end(), memory_.begin() + address);
        written_[address / BlockSize] = true;
    }
    if (faults_.dropEvery > 0 && frames_ % faults_.dropEvery == 0) {
        return {};
    }
    if (faults_.corruptEvery > 0 && frames_ % faults_.corruptEvery == 0) {
        payload[0] ^= 0xFF;
    }
    return reply(std::move(payload));
}

std::vector<std::uint8_t> SimulatedDialer::reply(std::vector<std::uint8_t> bytes) {
    ++replies_;
    // The ready answer counts too: with garbageEvery at 2, the first echo after one wake-up gets
    // the stray byte.
    if (faults_.garbageEvery > 0 && replies_ % faults_.garbageEvery == 0) {
        bytes.insert(bytes.begin(), Garbage);
    }
    return bytes;
}

std::vector<int> SimulatedDialer::writtenBlocks() const {
    std::vector<int> blocks;
    for (std::size_t i = 0; i < written_.size(); ++i) {
        if (written_[i]) {
            blocks.push_back(static_cast<int>(i) * BlockSize);
        }
    }
    return blocks;
}
