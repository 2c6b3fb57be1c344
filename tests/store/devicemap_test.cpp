#include "store/devicemap.h"

#include "tempfolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The id of a process that has ended.
pid_t goneProcess() {
    // The child leaves by _exit, so it runs none of the test program's cleanup. Waiting for it
    // matters, because an ended child keeps its process id until it is collected.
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
    const std::optional<std::uint64_t> parentStarted = processStartTime(::getppid());
    ASSERT_TRUE(parentStarted.has_value());
    store.openKey(DeviceMapKey, true)
        ->writeValues({{"Admin", encodeString("/dev/ttyS5")},
                       {"Dead", encodeString("/dev/pts/8")},
                       {"Dead.ProcessId", dword(goneProcess())},
                       {"Alive", encodeString("/dev/pts/9")},
                       {"Alive.ProcessId", dword(::getppid())},
                       {"Alive.StartTime", encodeQword(*parentStarted)},
                       // The id was given to another process since.
                       {"Reused", encodeString("/dev/pts/7")},
                       {"Reused.ProcessId", dword(::getppid())},
                       {"Reused.StartTime", encodeQword(*parentStarted - 1)},
                       {"Unstarted", encodeString("/dev/pts/6")},
                       {"Unstarted.ProcessId", dword(::getppid())},
                       {"Odd", encodeString("/dev/pts/10")},
                       {"Odd.ProcessId", "dword:xyz"}});
    EXPECT_EQ(listedPorts(store),
              (std::vector<std::string>{"/dev/ttyS5", "/dev/pts/9", "/dev/pts/10"}));

    ASSERT_TRUE(listPort(store, "Mine", "/dev/pts/11"));
    const auto key = store.openKeyReadOnly(DeviceMapKey);
    for (const std::string dropped : {"Dead", "Reused", "Unstarted"}) {
        for (const std::string value : {"", ".ProcessId", ".StartTime"}) {
            EXPECT_FALSE(key->valueExists(dropped + value)) << dropped + value;
        }
    }
    EXPECT_EQ(key->readInteger("Mine.ProcessId"), static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(key->readWideInteger("Mine.StartTime"), processStartTime(::getpid()));
    EXPECT_EQ(listedPorts(store),
              (std::vector<std::string>{"/dev/ttyS5", "/dev/pts/9", "/dev/pts/10", "/dev/pts/11"}));

    unlistPort(store, "Mine");
    EXPECT_FALSE(key->valueExists("Mine"));
    EXPECT_FALSE(key->valueExists("Mine.ProcessId"));
    EXPECT_FALSE(key->valueExists("Mine.StartTime"));
}

TEST(DeviceMap, TheStartTimeIsCountedFromTheEndOfTheCommandName) {
    const std::string fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 4242 19 20";
    const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
        {"77 (sim)" + fields, 4242},
        {"77 (a) b (c)" + fields, 4242}, // a name that holds ") "
        {"77 (sim) S 1 2 3", std::nullopt},
        {"77 (sim) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x42", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, started] : cases) {
        EXPECT_EQ(startTimeInStat(line), started) << line;
    }
    EXPECT_NE(processStartTime(::getpid()), std::nullopt);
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
