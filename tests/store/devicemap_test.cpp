#include "store/devicemap.h"

#include "tempfolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The id of a process that has ended.
pid_t goneProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

std::string dword(pid_t process) {
    return encodeDword(static_cast<std::uint32_t>(process));
}

TEST(DeviceMap, EntriesWhoseProcessIsGoneAreLeftOutAndDroppedByTheNextDialer) {
    TempFolder folder;
    SettingsStore store(folder.file("registry.reg"));
    store.openKey(DeviceMapKey, true)
        ->writeValues({{"Admin", encodeString("/dev/ttyS5")},
                       {"Dead", encodeString("/dev/pts/8")},
                       {"Dead.ProcessId", dword(goneProcess())},
                       {"Alive", encodeString("/dev/pts/9")},
                       {"Alive.ProcessId", dword(::getppid())},
                       {"Odd", encodeString("/dev/pts/10")},
                       {"Odd.ProcessId", "dword:xyz"}});
    EXPECT_EQ(listedPorts(store),
              (std::vector<std::string>{"/dev/ttyS5", "/dev/pts/9", "/dev/pts/10"}));

    ASSERT_TRUE(listPort(store, "Mine", "/dev/pts/11"));
    const auto key = store.openKeyReadOnly(DeviceMapKey);
    EXPECT_FALSE(key->valueExists("Dead"));
    EXPECT_FALSE(key->valueExists("Dead.ProcessId"));
    EXPECT_EQ(key->readInteger("Mine.ProcessId"), static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(listedPorts(store),
              (std::vector<std::string>{"/dev/ttyS5", "/dev/pts/9", "/dev/pts/10", "/dev/pts/11"}));

    unlistPort(store, "Mine");
    EXPECT_FALSE(key->valueExists("Mine"));
    EXPECT_FALSE(key->valueExists("Mine.ProcessId"));
}

// The system's names keep their order; the map adds each port not yet listed.
TEST(DeviceMap, PortListIsTheSystemsPortsThenTheMapsNewOnes) {
    TempFolder folder;
    SettingsStore store(folder.file("registry.reg"));
    EXPECT_EQ(portList({"ttyUSB3", "ttyS9"}, store),
              (std::vector<std::string>{"ttyUSB3", "ttyS9"}));
    store.openKey(DeviceMapKey, true)
        ->writeValues({{"A", encodeString("/dev/pts/4")},
                       {"B", encodeString("ttyS9")},
                       {"C", encodeString("/dev/pts/4")},
                       {"D", encodeString("/dev/pts/2")}});
    EXPECT_EQ(portList({"ttyUSB3", "ttyS9"}, store),
              (std::vector<std::string>{"ttyUSB3", "ttyS9", "/dev/pts/4", "/dev/pts/2"}));
    EXPECT_EQ(portList({}, store), (std::vector<std::string>{"/dev/pts/4", "ttyS9", "/dev/pts/2"}));
}

TEST(DeviceMap, AStoreThatCannotBeWrittenListsNothing) {
    TempFolder folder;
    SettingsStore nowhere(folder.file("none/registry.reg"));
    EXPECT_FALSE(listPort(nowhere, "Mine", "/dev/pts/11"));
    EXPECT_TRUE(listedPorts(nowhere).empty());
    EXPECT_EQ(portList({"ttyS0"}, nowhere), std::vector<std::string>{"ttyS0"});
}

} // namespace
