#include "describe.h"

#include "core/describe.h"

#include <cstdio>

namespace {

constexpr int Block = SimulatedDialer::BlockSize;

std::string hex2(int value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

} // namespace

std::string describeConfiguration(const SimulatedDialer& dialer) {
    return "Configuration received (" + std::to_string(dialer.writtenBlocks().size()) +
           " blocks written, " + std::to_string(dialer.framesReceived()) + " frames)\n" +
           describeMemory([&dialer](BlockAddress address) {
               return MemoryBlock(dialer.memory().data() + address, MemoryBlock::extent);
           });
}

std::string memoryListing(const SimulatedDialer& dialer) {
    std::string out;
    for (int address : dialer.writtenBlocks()) {
        out += hex2(address >> 8) + hex2(address) + ":";
        for (int i = 0; i < Block; ++i) {
            out += hex2(dialer.memory()[address + i]);
        }
        out += "\n";
    }
    return out;
}
