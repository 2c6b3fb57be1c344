/*
 * Runs SettingsStore against a real file in a temporary folder and checks both what its keys read
 * back and the exact bytes, modes and names left on disk. Most tests put a file in place, open a
 * key by its path, write or read values through it, then compare the file with the text expected.
 * Failures are caught by errorOf, which gives the message thrown, or "no error". Later tests bring
 * in threads, planted links and child processes under other users, since the store is shared
 * through the file and its ".lock" neighbour and not through one object.
 */
#include "store/settingsstore.h"

#include "errorof.h"
#include "tempfolder.h"
#include "throwawayuser.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* Kestrin = "HKEY_LOCAL_MACHINE\\Software\\Kestrin";
constexpr const char* SerialComm = "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

// A store of other keys and value forms, with CR LF line ends, as a registry
// editor may leave it.
const std::string Foreign =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
    "\"Blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,\\\r\n"
    "  13,14,15\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\r\n"
    "\"COM\"=\"ttyS0\"\r\n"
    "\"Path\"=hex(2):25,00,41,00,25,00,00,00\r\n"
    "\"Wide\"=hex(4):03,01,00,00\r\n"
    "\"Many\"=hex(7):41,00,00,00,00,00\r\n"
    "\"Bad\"=dword:xyz\r\n"
    "\"Torn\"=\"no end\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Later]\r\n"
    "\"x\"=dword:00000001\r\n";

// Gives each test a folder of its own with a store path in it. Making the store object touches no
// file: the file appears when a key is opened for creation, as AMissingKeyIsCreatedOnlyWhenAsked
// checks.
class SettingsStoreTest : public ::testing::Test {
protected:
    // The order of these three matters: path is built from folder, and store from path, so each
    // must be declared after the one it uses.
    TempFolder folder;
    std::string path = folder.file("registry.reg");
    SettingsStore store{path};
};

TEST_F(SettingsStoreTest, CreatesTheKeyAndWritesTypedValuesInTheExportFormat) {
    {
        auto key = store.openKey(Kestrin, true);
        ASSERT_NE(key, nullptr);
        key->writeValues({{"COM", encodeString("ttyUSB0")}});
        key->writeValues({{"COMI", encodeDword(3)}});
    }
    // A new store gets LF line ends, an empty line before the key, and values in the order
    // written. The number 3 comes out as eight hex digits, 00000003.
    EXPECT_EQ(readBytes(path), "Windows Registry Editor Version 5.00\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\n"
                               "\"COM\"=\"ttyUSB0\"\n"
                               "\"COMI\"=dword:00000003\n");

    // Key paths and value names match without regard to case. The store here is a temporary that
    // is gone after this statement, so the key it gave must go on working by itself.
    auto again = SettingsStore(path).openKey("hkey_local_machine\\software\\KESTRIN", false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->readString("com"), "ttyUSB0");
    EXPECT_EQ(again->readInteger("Comi"), 3u);
    EXPECT_EQ(again->valueType("COM"), RegistryType::String);
    EXPECT_EQ(again->valueType("COMI"), RegistryType::Dword);
    EXPECT_FALSE(again->valueExists("Other"));
    // The lock file stays beside the store after use. Any other name here would be a working file
    // left behind by a write.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(SettingsStoreTest, EscapesAndControlCharactersComeBackWhole) {
    auto key = store.openKey(Kestrin, true);
    ASSERT_NE(key, nullptr);
    // Quotes and backslashes are escaped in the name as well as in the data: the name
    // Quote"And\Slash is written as Quote\"And\\Slash.
    key->writeValues({{"Quote\"And\\Slash", encodeString("C:\\dir\\\"name\"")}});
    key->writeValues({{"Lines", encodeString("one\r\ntwo\n\"three\"")}});
    key->writeValues({{"Max", encodeDword(0xFFFFFFFFu)}});
    const std::string text = readBytes(path);
    EXPECT_NE(text.find("\"Quote\\\"And\\\\Slash\"=\"C:\\\\dir\\\\\\\"name\\\"\"\n"),
              std::string::npos);
    // A quoted value must fit on one line, so a string with line breaks is written as hex(1), its
    // UTF-16 units low byte first: "o" gives 6f,00 and CR LF gives 0d,00,0a,00.
    EXPECT_NE(text.find("\"Lines\"=hex(1):6f,00,6e,00,65,00,0d,00,0a,00,74,00"), std::string::npos);
    EXPECT_NE(text.find("\"Max\"=dword:ffffffff\n"), std::string::npos);
    // Six line ends are the header, the empty line, the key and three values, which shows that the
    // long hex value is not split over several lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);

    EXPECT_EQ(key->readString("quote\"and\\slash"), "C:\\dir\\\"name\"");
    EXPECT_EQ(key->readString("Lines"), "one\r\ntwo\n\"three\"");
    EXPECT_EQ(key->readInteger("Max"), 0xFFFFFFFFu);
}

TEST_F(SettingsStoreTest, ReadsCheckTheType) {
    writeBytes(path, Foreign);
    auto key = store.openKey(Kestrin, false);
    ASSERT_NE(key, nullptr);
    // The bytes 25,00,41,00,25,00,00,00 are "%A%" and a closing zero in UTF-16. The zero is
    // dropped, and the text is given back without expanding the variable.
    EXPECT_EQ(key->readString("Path"), "%A%");
    EXPECT_EQ(key->valueType("Path"), RegistryType::ExpandString);
    // A number in hex(4) form has its low byte first, so 03,01,00,00 is 0x00000103, or 259.
    EXPECT_EQ(key->readInteger("Wide"), 0x103u);
    EXPECT_EQ(key->valueType("Many"), RegistryType::Other);

    struct Case {
        std::function<void()> read;
        std::string message;
    };
    // Two failures are told apart. A value that is well formed but of another type gives "Invalid
    // data type", while one that is missing or cannot be parsed, such as dword:xyz or a string
    // with no closing quote, gives "Failed to get data".
    const Case cases[] = {
        {[&] { key->readInteger("COM"); }, "Invalid data type for 'COM'"},
        {[&] { key->readString("Wide"); }, "Invalid data type for 'Wide'"},
        {[&] { key->readString("Many"); }, "Invalid data type for 'Many'"},
        {[&] { key->readInteger("Many"); }, "Invalid data type for 'Many'"},
        {[&] { key->readInteger("Bad"); }, "Failed to get data for 'Bad'"},
        {[&] { key->readString("Torn"); }, "Failed to get data for 'Torn'"},
        {[&] { key->readString("Missing"); }, "Failed to get data for 'Missing'"},
        {[&] { key->readInteger("Missing"); }, "Failed to get data for 'Missing'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.read), c.message);
    }
}

TEST_F(SettingsStoreTest, WritesKeepEveryOtherLine) {
    writeBytes(path, Foreign);
    {
        auto key = store.openKey(Kestrin, true);
        ASSERT_NE(key, nullptr);
        // COM exists already, so its line is replaced where it stands; COMI is new and goes after
        // the last value of its key, before the empty line that ends the section.
        key->writeValues({{"COM", encodeString("ttyUSB1")}});
        key->writeValues({{"COMI", encodeDword(2)}});
        // Even a line whose data cannot be parsed can be deleted by its name. The second call
        // returns false because nothing of that name is left.
        EXPECT_TRUE(key->deleteValues({"torn"}));
        EXPECT_FALSE(key->deleteValues({"torn"}));
    }
    // Nothing is written through this key: opening it for creation is enough to put its section in
    // the file.
    ASSERT_NE(store.openKey("HKEY_LOCAL_MACHINE\\Software\\New", true), nullptr);

    std::string expected = Foreign;
    // 13 is the length of "COM"="ttyS0" with its quotes. Below, 16 is the length of the torn line
    // with its CR LF, and COMI lands in its place because Torn was the last value of the key.
    expected.replace(expected.find("\"COM\"=\"ttyS0\""), 13, "\"COM\"=\"ttyUSB1\"");
    expected.replace(expected.find("\"Torn\"=\"no end\r\n"), 16, "\"COMI\"=dword:00000002\r\n");
    // The new section follows an empty line and takes CR LF, the line end the file already uses,
    // and not the LF of a new store.
    expected += "\r\n[HKEY_LOCAL_MACHINE\\Software\\New]\r\n";
    EXPECT_EQ(readBytes(path), expected);

    auto other = store.openKeyReadOnly("HKEY_LOCAL_MACHINE\\Software\\Other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->valueType("Blob"), RegistryType::Other);
    // The empty name stands for the key's default value, written as @ in the file.
    EXPECT_EQ(other->readString(""), "default");
}

TEST_F(SettingsStoreTest, ListsStringValuesInFileOrder) {
    auto key = store.openKey(SerialComm, true);
    ASSERT_NE(key, nullptr);
    key->writeValues({{"/dev/pts/7", encodeString("/dev/pts/7")}});
    key->writeValues({{"Count", encodeDword(2)}});
    key->writeValues({{"Sim2", encodeString("/dev/pts/3")}});
    // Count is left out because it is a number. The slashes in a device path need no escaping, in
    // the name or in the data.
    EXPECT_EQ(key->stringValues(), (std::vector<std::pair<std::string, std::string>>{
                                       {"/dev/pts/7", "/dev/pts/7"}, {"Sim2", "/dev/pts/3"}}));
    EXPECT_TRUE(key->deleteValues({"/dev/pts/7"}));
    EXPECT_EQ(store.openKeyReadOnly(SerialComm)->stringValues(),
              (std::vector<std::pair<std::string, std::string>>{{"Sim2", "/dev/pts/3"}}));
}

TEST_F(SettingsStoreTest, AMissingKeyIsCreatedOnlyWhenAsked) {
    EXPECT_EQ(store.openKey(Kestrin, false), nullptr);
    EXPECT_EQ(store.openKeyReadOnly(Kestrin), nullptr);
    // Looking for a key without asking for its creation must not leave even an empty store behind.
    EXPECT_FALSE(std::filesystem::exists(path));
    // The key is dropped at once without a write, yet the next call finds it: creation reaches the
    // file while the key is being opened.
    ASSERT_NE(store.openKey(Kestrin, true), nullptr);
    EXPECT_NE(store.openKey(Kestrin, false), nullptr);
}

TEST_F(SettingsStoreTest, AReadOnlyKeyRefusesWrites) {
    store.openKey(Kestrin, true)->writeValues({{"COM", encodeString("ttyS0")}});
    auto key = store.openKeyReadOnly(Kestrin);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->readString("COM"), "ttyS0");
    EXPECT_EQ(errorOf([&] {
                  key->writeValues({{"COM", encodeString("ttyS1")}});
              }),
              "Failed to set data for 'COM'");
    // Deleting through a read-only key reports failure by its result, whereas writing through one
    // throws.
    EXPECT_FALSE(key->deleteValues({"COM"}));
    EXPECT_EQ(key->readString("COM"), "ttyS0");
}

TEST_F(SettingsStoreTest, KeysCannotBeOpenedWhereTheStoreCannotBeUsed) {
    // No folder for the store.
    EXPECT_EQ(SettingsStore(folder.file("none/registry.reg")).openKey(Kestrin, true), nullptr);
    // Creating a key may create the store file, but not the folder it belongs in.
    EXPECT_FALSE(std::filesystem::exists(folder.file("none")));

    // A file of another format is never overwritten.
    const std::string other = "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\n\"COM\"=\"ttyS0\"\n";
    writeBytes(path, other);
    // The text lacks the header line, so it is not taken for a store, although the key and value
    // below would parse. Both ways of opening give null here and do not throw.
    EXPECT_EQ(store.openKey(Kestrin, true), nullptr);
    EXPECT_EQ(store.openKeyReadOnly(Kestrin), nullptr);
    EXPECT_EQ(readBytes(path), other);
}

TEST_F(SettingsStoreTest, AStoreLargerThanOneMebibyteIsRefusedUnreadAndUnchanged) {
    const std::string header = "Windows Registry Editor Version 5.00\n";
    const std::string port = "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\n\"COM\"=\"ttyS0\"\n";
    const off_t limit = off_t{1} << 20;
    // At the limit, a store like any other.
    const std::string blanks(static_cast<std::size_t>(limit) - header.size() - port.size(), '\n');
    // The header takes 37 bytes and the key with its value 52, so 1048487 line feeds bring the
    // file to exactly 1048576 bytes. With the key at the very end, a read that stopped short would
    // miss it.
    writeBytes(path, header + blanks + port);
    EXPECT_EQ(store.openKey(Kestrin, false)->readString("COM"), "ttyS0");
    EXPECT_EQ(store.openKeyReadOnly(Kestrin)->readString("COM"), "ttyS0");

    // Beyond it, as any member can make it: sparse, a gigabyte long.
    for (const off_t size : {limit + 1, off_t{1} << 30}) {
        writeBytes(path, header);
        // truncate lengthens the file without writing data, so even the gigabyte case takes next
        // to no disk space or time.
        ASSERT_EQ(::truncate(path.c_str(), size), 0);
        for (const bool create : {true, false}) {
            // A store that is too large makes openKey throw, with or without creation, so that the
            // user learns the reason; openKeyReadOnly gives null for the same file.
            EXPECT_EQ(errorOf([&] { [[maybe_unused]] auto key = store.openKey(Kestrin, create); }),
                      path + " is larger than 1 MiB; the settings store must be smaller");
        }
        EXPECT_EQ(store.openKeyReadOnly(Kestrin), nullptr);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, size);
        // st_blocks counts units of 512 bytes, so fewer than 64 means under 32 KiB on disk. Had
        // the file been copied or rewritten in full, its hole would have been filled.
        EXPECT_LT(info.st_blocks, 64) << "still sparse";
    }
}

TEST_F(SettingsStoreTest, AnEmptyFileIsAnEmptyStore) {
    // A file of nothing but white space counts as empty too. Its blank lines are not kept, so both
    // cases end in the same bytes.
    for (const std::string empty : {"", "\n \r\n\t\n"}) {
        writeBytes(path, empty);
        auto key = store.openKey(Kestrin, true);
        ASSERT_NE(key, nullptr);
        key->writeValues({{"COMI", encodeDword(0)}});
        EXPECT_EQ(readBytes(path), "Windows Registry Editor Version 5.00\n\n"
                                   "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\n"
                                   "\"COMI\"=dword:00000000\n");
    }
}

TEST_F(SettingsStoreTest, AFailedWriteLeavesTheStoreAsItWas) {
    auto key = store.openKey(Kestrin, true);
    ASSERT_NE(key, nullptr);
    key->writeValues({{"COM", encodeString("ttyS0")}});
    const std::string before = readBytes(path);
    // The file turns into something that cannot be replaced.
    std::filesystem::rename(path, folder.file("saved"));
    // A folder under the store's name makes every attempt to read or replace the file fail, even
    // for root, whom file modes would not stop.
    std::filesystem::create_directory(path);
    EXPECT_EQ(errorOf([&] {
                  key->writeValues({{"COM", encodeString("ttyS1")}});
              }),
              "Failed to set data for 'COM'");
    EXPECT_EQ(errorOf([&] {
                  key->writeValues({{"COMI", encodeDword(1)}});
              }),
              "Failed to set data for 'COMI'");
    // When several values are written together, the message names the first of them.
    EXPECT_EQ(errorOf([&] {
                  key->writeValues({{"COM", encodeString("ttyS1")}, {"COMI", encodeDword(1)}});
              }),
              "Failed to set data for 'COM'");
    // The key was opened while the file was good, yet this read fails: values come from the file
    // at each read and not from a copy held by the key.
    EXPECT_EQ(errorOf([&] { key->readString("COM"); }), "Failed to get data for 'COM'");
    // remove takes away a folder only when it is empty, so this also fails the test if a write
    // left something inside.
    std::filesystem::remove(path);
    std::filesystem::rename(folder.file("saved"), path);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(SettingsStoreTest, WritersOfSeveralStoresLoseNoUpdate) {
    ASSERT_NE(store.openKey(SerialComm, true), nullptr);
    constexpr int PerWriter = 40;
    auto writer = [&](const std::string& tag) {
        // Each thread has a store object of its own, so whatever keeps the writers apart must work
        // between stores, as it must between programs.
        SettingsStore own(path);
        for (int i = 0; i < PerWriter; ++i) {
            // The names a0 to a39 and b0 to b39 do not collide. Each write reads the whole file
            // and puts it back with one value more, so two overlapping writes would lose one of
            // the 80.
            own.openKey(SerialComm, true)
                ->writeValues({{tag + std::to_string(i), encodeString("/dev/pts/1")}});
        }
    };
    std::thread first(writer, "a");
    std::thread second(writer, "b");
    first.join();
    second.join();
    EXPECT_EQ(store.openKeyReadOnly(SerialComm)->stringValues().size(), 2u * PerWriter);
}

TEST_F(SettingsStoreTest, TheLockFileTakesTheStoreModeWhateverTheUmask) {
    // The umask belongs to the whole process, so the destructor puts it back even when an ASSERT
    // leaves the test early.
    struct StrictUmask {
        mode_t saved = ::umask(077);
        ~StrictUmask() { ::umask(saved); }
    } strict;
    store.openKey(Kestrin, true)->writeValues({{"COM", encodeString("ttyS0")}});
    const auto modeOf = [](const std::string& p) {
        return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
    };
    // Under umask 077 a file created with mode 0664 would end up as 0600, shutting out the group,
    // so the mode must be set after creation.
    EXPECT_EQ(modeOf(path), std::filesystem::perms(0664));
    EXPECT_EQ(modeOf(path + ".lock"), std::filesystem::perms(0664));
    // A lock file found is never changed, even its owner's: under its name
    // may stand any file of the owner's.
    std::filesystem::permissions(path + ".lock", std::filesystem::perms::owner_read);
    store.openKey(Kestrin, true)->writeValues({{"COM", encodeString("ttyS1")}});
    EXPECT_EQ(modeOf(path + ".lock"), std::filesystem::perms::owner_read);
}

// What a user of the shared folder may leave in place of the store or of its
// lock: a link or another name of a file only its owner may read, a FIFO, a
// folder.
TEST(SharedStore, ALinkOrAnythingButAPlainFileIsRefusedAndNothingChangesThroughIt) {
    enum class Kind { Link, HardLink, Fifo, Folder };
    // The empty ending plants the object in place of the store itself, the other in place of its
    // lock file.
    for (const std::string ending : {"", ".lock"}) {
        for (const Kind kind : {Kind::Link, Kind::HardLink, Kind::Fifo, Kind::Folder}) {
            TempFolder folder;
            const std::string store = folder.file("registry.reg");
            const std::string planted = store + ending;
            const std::string target = folder.file("target");
            const std::string text = "Windows Registry Editor Version 5.00\n";
            writeBytes(target, text);
            // Mode 0600 differs from the 0664 the store gives its own files, so a change of mode
            // made through the link would show.
            std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write);
            int peer = -1; // holds the FIFO open, so that opening it cannot wait
            std::string message =
                planted + " is not a plain file; the settings store must be a plain file";
            switch (kind) {
            case Kind::Link:
                std::filesystem::create_symlink(target, planted);
                message = planted + " is a symbolic link; the settings store must be a plain file";
                break;
            case Kind::HardLink:
                std::filesystem::create_hard_link(target, planted);
                message = planted + " has other names (hard links); the settings store must be "
                                    "a plain file";
                break;
            case Kind::Fifo:
                ASSERT_EQ(::mkfifo(planted.c_str(), 0666), 0);
                peer = ::open(planted.c_str(), O_RDWR | O_NONBLOCK);
                break;
            case Kind::Folder:
                std::filesystem::create_directory(planted);
                break;
            }
            SettingsStore shared(store);
            for (const bool create : {true, false}) {
                // The refusal may come from either call. ASSERT_NE leaves just this lambda, after
                // which errorOf gives "no error" and the comparison fails as well.
                EXPECT_EQ(errorOf([&] {
                              auto key = shared.openKey(Kestrin, create);
                              ASSERT_NE(key, nullptr);
                              key->writeValues({{"COM", encodeString("ttyS0")}});
                          }),
                          message);
            }
            EXPECT_EQ(shared.openKeyReadOnly(Kestrin), nullptr);
            EXPECT_EQ(readBytes(target), text) << planted;
            EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
                      std::filesystem::perms(0600))
                << planted;
            // The lock is taken before the store is looked at: with the store planted, a lock file
            // appears beside it, while a planted lock stops the work before any store is made.
            const std::vector<std::string> names =
                ending.empty()
                    ? std::vector<std::string>{"registry.reg", "registry.reg.lock", "target"}
                    : std::vector<std::string>{"registry.reg.lock", "target"};
            EXPECT_EQ(folder.names(), names) << planted;
            EXPECT_EQ(std::filesystem::is_symlink(planted), kind == Kind::Link);
            if (peer >= 0) {
                ::close(peer);
            }
        }
    }
}

// A folder shared by a group, with the sticky bit, as the package makes it.
TEST(SharedStore, MembersOfTheGroupShareTheStoreThatOneOfThemMade) {
    const ThrowawayUser maker("maker");
    // The member belongs to the maker's group, so the maker has to exist first. Destruction runs
    // the other way round and removes the member first.
    const ThrowawayUser member("member", maker.name());
    if (!maker.uid() || !member.uid()) {
        GTEST_SKIP() << "needs root to make users of its own";
    }
    TempFolder folder;
    // The other users must be able to pass through this folder to reach the shared one inside it.
    std::filesystem::permissions(folder.file(""), std::filesystem::perms(0755));
    const std::string shared = folder.file("kestrin");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, maker.gid()), 0);
    // 03775 is the setgid bit (02000), the sticky bit (01000) and 0775. New files take the
    // folder's group, and group members may add files, but the sticky bit keeps the member from
    // renaming a file over the maker's or removing it.
    ASSERT_EQ(::chmod(shared.c_str(), 03775), 0);
    const std::string path = shared + "/registry.reg";
    // Writes the value as `user`, in a child of its own.
    const auto writeAs = [&](const ThrowawayUser& user, const std::string& port) {
        const std::string cache = folder.file(user.name());
        std::filesystem::create_directory(cache);
        EXPECT_EQ(::chown(cache.c_str(), *user.uid(), user.gid()), 0);
        // Giving up root cannot be undone, so the change of user happens in a child while the test
        // itself stays root for the next call and the cleanup.
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            const bool written =
                becomeUser(*user.uid()) && errorOf([&] {
                                               SettingsStore(path)
                                                   .openKey(Kestrin, true)
                                                   ->writeValues({{"COM", encodeString(port)}});
                                           }) == "no error";
            ::_exit(written ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal counts as a failure too, not just one that exits with 1.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(writeAs(maker, "ttyS0"));
    EXPECT_TRUE(writeAs(member, "ttyUSB0"));
    EXPECT_EQ(SettingsStore(path).openKeyReadOnly(Kestrin)->readString("COM"), "ttyUSB0");
    EXPECT_TRUE(writeAs(maker, "ttyS1"));
    EXPECT_EQ(SettingsStore(path).openKeyReadOnly(Kestrin)->readString("COM"), "ttyS1");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // After writes by both users the file still belongs to the one who made it, and its mode still
    // lets the group write.
    EXPECT_EQ(info.st_uid, *maker.uid());
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shared)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives names in no set order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(SettingsStoreTest, AValueContinuedOnTheLastLineEndsThere) {
    // The last line ends in a backslash with neither a next line nor a line end. The bytes read up
    // to there, 03,01,00,00, are the whole value.
    const std::string continued = "Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Kestrin]\n"
                                  "\"Wide\"=hex(4):03,01,\\\n"
                                  "  00,00,\\";
    writeBytes(path, continued);
    auto key = store.openKey(Kestrin, true);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->readInteger("Wide"), 0x103u);

    key->writeValues({{"COM", encodeString("ttyS0")}});
    // The first line end closes the line with the backslash, and the empty line after it takes up
    // the continuation. Without it, the COM line would be read as more bytes of Wide, and both
    // values would be lost.
    EXPECT_EQ(readBytes(path), continued + "\n\n\"COM\"=\"ttyS0\"\n");
    EXPECT_EQ(key->readInteger("Wide"), 0x103u);
    EXPECT_EQ(key->readString("COM"), "ttyS0");
}

} // namespace
