#include "describe.h"

#include "core/describe.h"
#include "core/sendframe.h"

namespace {

constexpr int Block = SimulatedDialer::BlockSize;

} // namespace

std::string describeConfiguration(const SimulatedDialer& dialer) {
    return "Configuration received (" + std::to_string(dialer.writtenBlocks().size()) +
           " blocks written, " + std::to_string(dialer.framesReceived()) + " frames)\n" +
           describeMemory(
               [&dialer](BlockAddress address) {
                   return MemoryBlock(dialer.memory().data() + address, MemoryBlock::extent);
               },
               userCodePage());
}

std::string memoryListing(const SimulatedDialer& dialer) {
    std::string out;
    for (int address : dialer.writtenBlocks()) {
        // High byte first, then the low one: address 0x1230 gives 12 and 30, so the line starts
        // with 1230:.
        out += twoHexDigits(address >> 8) + twoHexDigits(address) + ":";
        for (int i = 0; i < Block; ++i) {
            out += twoHexDigits(dialer.memory()[address + i]);
        }
        out += "\n";
    }
    return out;
}
