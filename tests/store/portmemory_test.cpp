/*
 * Checks how the chosen port is kept in a registry-style text store as a name, COM, and a list
 * position, COMI. Most tests write the store file by hand, call the port functions and compare the
 * returned position or the file's bytes. restoredPortPosition falls back to 0, or -1 for an empty
 * list, and may create the key; rememberedPortPosition gives nullopt instead and leaves the file
 * alone. The later tests cover locked stores, concurrent updates and a value continued over a line
 * end.
 */
#include "store/portmemory.h"

#include "core/error.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// The order matters: the expected positions in the tests are indexes into this list.
const std::vector<std::string> Ports = {"ttyS0", "ttyUSB0", "/dev/pts/3"};

// Also serves as the expected content after a write, so header, blank line and key path must match
// what the store itself produces.
std::string storeWith(const std::string& values) {
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\n" +
           values;
}

// Members are initialised in this order, and each needs the one before it. No file is written
// here, so a test starts without a store until it writes one.
class PortMemoryTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path = folder.file("registry.reg");
    SettingsStore store{path};
};

TEST_F(PortMemoryTest, RestoresOnlyAChoiceThatAgreesWithTheList) {
    struct Case {
        std::string values;
        int position;
    };
    // Name and position must both fit: ttyUSB0 with 2 fails because /dev/pts/3 stands there.
    // hex(4) is a dword with its low byte first, so 01,00,00,00 is 1; hex(2) holds UTF-16 text
    // ending in a zero unit. The value ffffffff must not pass as a huge valid index.
    const Case cases[] = {
        {"\"COM\"=\"ttyUSB0\"\n\"COMI\"=dword:00000001\n", 1},
        {"\"COMI\"=dword:00000002\n\"COM\"=\"/dev/pts/3\"\n", 2},
        {"\"com\"=\"ttyUSB0\"\n\"comi\"=dword:00000001\n", 1},
        {"\"COM\"=\"ttyUSB0\"\n\"COMI\"=hex(4):01,00,00,00\n", 1},
        {"\"COM\"=hex(2):74,00,74,00,79,00,55,00,53,00,42,00,30,00,00,00\n"
         "\"COMI\"=dword:00000001\n",
         1},
        {"\"COM\"=\"ttyUSB0\"\n\"COMI\"=dword:00000002\n", 0}, // moved
        {"\"COM\"=\"ttyUSB0\"\n\"COMI\"=dword:00000003\n", 0}, // beyond the list
        {"\"COM\"=\"ttyUSB0\"\n\"COMI\"=dword:ffffffff\n", 0}, // negative
        {"\"COM\"=\"ttyUSB0\"\n\"COMI\"=dword:80000001\n", 0},
        {"\"COM\"=\"ttyUSB0\"\n", 0},
        {"\"COMI\"=dword:00000001\n", 0},
        {"\"COM\"=\"TTYUSB0\"\n\"COMI\"=dword:00000001\n", 0}, // other capitals
        {"\"COM\"=\"ttyUSB0 \"\n\"COMI\"=dword:00000001\n", 0},
        {"\"COM\"=\"\"\n\"COMI\"=dword:00000000\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        writeBytes(path, storeWith(c.values));
        EXPECT_EQ(restoredPortPosition(Ports, store), c.position) << c.values;
        // Here value_or hides the one difference between the two functions, nullopt against 0.
        EXPECT_EQ(rememberedPortPosition(Ports, store).value_or(0), c.position) << c.values;
        EXPECT_EQ(readBytes(path), storeWith(c.values)) << "start-up writes nothing";
    }
    writeBytes(path, storeWith("\"COM\"=\"ttyS0\"\n\"COMI\"=dword:00000000\n"));
    // Without ports even a stored position of 0 has nothing to point at.
    EXPECT_EQ(restoredPortPosition({}, store), -1);
}

TEST_F(PortMemoryTest, ValuesOfTheWrongTypeAreErrors) {
    struct Case {
        std::string values;
        std::string message;
    };
    // A well-formed value of another type and a value that cannot be parsed give different
    // messages, and each names the value at fault.
    const Case cases[] = {
        {"\"COM\"=dword:00000001\n\"COMI\"=dword:00000001\n", "Invalid data type for 'COM'"},
        {"\"COM\"=\"ttyUSB0\"\n\"COMI\"=\"1\"\n", "Invalid data type for 'COMI'"},
        {"\"COM\"=hex:74,74\n", "Invalid data type for 'COM'"},
        {"\"COM\"=\"ttyUSB0\"\n\"COMI\"=dword:1x\n", "Failed to get data for 'COMI'"},
        {"\"COM\"=\"ttyUSB0\n", "Failed to get data for 'COM'"},
    };
    for (const Case& c : cases) {
        writeBytes(path, storeWith(c.values));
        try {
            restoredPortPosition(Ports, store);
            // Reached only when the call above did not throw.
            ADD_FAILURE() << "no error for " << c.values;
        } catch (const AppError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST_F(PortMemoryTest, TheRememberedChoiceIsReadWithoutCreatingOrWriting) {
    EXPECT_EQ(rememberedPortPosition(Ports, store), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(path));
    const std::string other =
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Other]\n";
    writeBytes(path, other);
    EXPECT_EQ(rememberedPortPosition(Ports, store), std::nullopt);
    EXPECT_EQ(readBytes(path), other);
    // A choice that agrees with the list, as the window restores it.
    writeBytes(path, storeWith("\"COM\"=\"ttyUSB0\"\n\"COMI\"=dword:00000001\n"));
    EXPECT_EQ(rememberedPortPosition(Ports, store), 1);
    // ttyUSB0 is in this list, but at 0; the stored position 1 lies beyond its end.
    EXPECT_EQ(rememberedPortPosition({"ttyUSB0"}, store), std::nullopt);
}

TEST_F(PortMemoryTest, AMissingKeyIsCreatedAndAKeyThatCannotBeOpenedIsSilent) {
    // Unlike the read-only lookup, this call creates the missing key, with no values in it.
    EXPECT_EQ(restoredPortPosition(Ports, store), 0);
    EXPECT_EQ(readBytes(path), storeWith(""));

    // The parent folder does not exist, so the key cannot be opened; reading falls back, writing
    // does nothing, and neither throws or creates the folder.
    SettingsStore nowhere(folder.file("none/registry.reg"));
    EXPECT_EQ(restoredPortPosition(Ports, nowhere), 0);
    EXPECT_EQ(restoredPortPosition({}, nowhere), -1);
    rememberPort("ttyUSB0", 1, nowhere);
    EXPECT_FALSE(std::filesystem::exists(folder.file("none")));
}

TEST_F(PortMemoryTest, RemembersNameThenPosition) {
    writeBytes(path, storeWith("\"COM\"=\"ttyS0\"\n\"Other\"=\"kept\"\n"));
    rememberPort("/dev/pts/3", 2, store);
    // COM is replaced on its own line, while the new COMI goes to the end, after the unrelated
    // value.
    EXPECT_EQ(readBytes(path),
              storeWith("\"COM\"=\"/dev/pts/3\"\n\"Other\"=\"kept\"\n\"COMI\"=dword:00000002\n"));
    EXPECT_EQ(restoredPortPosition(Ports, store), 2);
}

TEST_F(PortMemoryTest, AStoreAnotherWriterKeepsLockedIsAKeyThatCannotBeOpened) {
    const std::string before = storeWith("\"COM\"=\"ttyUSB0\"\n\"COMI\"=dword:00000001\n");
    writeBytes(path, before);
    // The short wait lets the blocked calls give up quickly.
    SettingsStore waiting(path, std::chrono::milliseconds(20));
    {
        // The open key holds the lock while it lives, so the end of this block releases it.
        const auto other = store.openKey(PortKeyPath, false);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(restoredPortPosition(Ports, waiting), 0);
        rememberPort("ttyS0", 0, waiting);
        EXPECT_EQ(readBytes(path), before);
    }
    EXPECT_EQ(restoredPortPosition(Ports, waiting), 1);
    rememberPort("ttyS0", 0, waiting);
    EXPECT_EQ(restoredPortPosition(Ports, waiting), 0);
    // A fresh store reads the file again, so the result does not depend on anything waiting may
    // hold.
    EXPECT_EQ(SettingsStore(path).openKeyReadOnly(PortKeyPath)->readString("COM"), "ttyS0");
}

TEST_F(PortMemoryTest, AChoiceIsRememberedInOneUpdate) {
    // A writer alternates between two choices; every state the store passes
    // through holds a name and a position that belong together.
    const std::vector<std::string> ports = {"ttyS0", "ttyUSB0"};
    // Stored before the thread starts, so the reader finds both values from its first pass.
    rememberPort(ports[0], 0, store);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        SettingsStore own(path);
        for (int i = 1; i <= 100; ++i) {
            rememberPort(ports[static_cast<std::size_t>(i % 2)], i % 2, own);
        }
        done = true;
    });
    int mixed = 0;
    while (!done) {
        // Reads the file directly without taking the store's lock, so a half-finished update would
        // show.
        const auto doc = RegistryDocument::parse(readBytes(path));
        ASSERT_TRUE(doc.has_value());
        const std::uint32_t position =
            decodeValue(doc->findValue(PortKeyPath, "COMI")->data).number;
        // Must come before position is used as an index into the two ports.
        ASSERT_LT(position, 2u);
        mixed += decodeValue(doc->findValue(PortKeyPath, "COM")->data).text != ports[position];
    }
    writer.join();
    EXPECT_EQ(mixed, 0);
}

TEST_F(PortMemoryTest, AChoiceRememberedAfterAContinuedValueIsRestored) {
    // The last line of the store goes on with "\\", as another tool may leave it.
    writeBytes(path, storeWith("\"Blob\"=hex:01,02,\\\n"));
    rememberPort("ttyUSB0", 1, store);
    EXPECT_EQ(restoredPortPosition(Ports, store), 1);
    // The blank line ends the continued hex value; without it the COM line would be taken as more
    // of its data.
    EXPECT_EQ(readBytes(path), storeWith("\"Blob\"=hex:01,02,\\\n\n"
                                         "\"COM\"=\"ttyUSB0\"\n\"COMI\"=dword:00000001\n"));
}

} // namespace
