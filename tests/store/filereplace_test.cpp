#include "store/filereplace.h"

#include "core/memoryfields.h"
#include "errorof.h"
#include "store/configfile.h"
#include "tempfolder.h"
#include "throwawayuser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <optional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(ReplaceFile, KeepsPermissionsAndLinksAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.file("a.kst");
    writeBytes(path, "old");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(path, folder.file("link.kst"));

    ASSERT_TRUE(replaceFile(folder.file("link.kst"), "new"));
    EXPECT_TRUE(fs::is_symlink(folder.file("link.kst")));
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ASSERT_TRUE(replaceFile(folder.file("fresh.reg"), "x", {0664}));
    EXPECT_EQ(fs::status(folder.file("fresh.reg")).permissions() & fs::perms::all, fs::perms(0664));
    const mode_t umask = ::umask(027);
    ASSERT_TRUE(replaceFile(folder.file("usual.kst"), "x"));
    ::umask(umask);
    EXPECT_EQ(fs::status(folder.file("usual.kst")).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"a.kst", "fresh.reg", "link.kst", "usual.kst"}));
}

TEST(ReplaceFile, FailsWithoutTouchingAnything) {
    TempFolder folder;
    fs::create_directory(folder.file("dir"));
    writeBytes(folder.file("dir/inside"), "kept");
    EXPECT_FALSE(replaceFile(folder.file("dir"), "new"));
    EXPECT_FALSE(replaceFile(folder.file("none/a.kst"), "new"));
    EXPECT_EQ(readBytes(folder.file("dir/inside")), "kept");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"dir"});
}

TEST(ReadFile, TellsMissingFromUnreadable) {
    TempFolder folder;
    fs::create_directory(folder.file("dir"));
    // The length is given because the literal holds a zero byte, at which the string would
    // otherwise end after four characters.
    writeBytes(folder.file("a"), std::string("with\0zero", 9));
    EXPECT_EQ(readFile(folder.file("a")).bytes, std::string("with\0zero", 9));
    EXPECT_EQ(readFile(folder.file("a")).status, FileContent::Status::Read);
    EXPECT_EQ(readFile(folder.file("b")).status, FileContent::Status::Missing);
    // A path that runs through a plain file counts as missing, just like a name that is not there,
    // while a folder exists but cannot be read as a file.
    EXPECT_EQ(readFile(folder.file("a/b")).status, FileContent::Status::Missing);
    EXPECT_EQ(readFile(folder.file("dir")).status, FileContent::Status::Unreadable);
}

// Runs `action` on a thread of its own and waits a bounded time for it. An
// action that blocks on the FIFO is released by a peer that opens and closes
// it, so that the test fails instead of hanging.
template <typename Action> auto withoutBlocking(const std::string& fifo, Action action) {
    auto result = std::async(std::launch::async, action);
    // A future made by std::async also waits for its thread when destroyed, so reporting the
    // timeout is not enough: the blocked action has to be released before the test can go on.
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on " << fifo;
        ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
    }
    return result.get();
}

TEST(ReadFile, RefusesAFifoWithoutWaitingForAWriter) {
    TempFolder folder;
    const std::string fifo = folder.file("pipe.kst");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_EQ(withoutBlocking(fifo, [&] { return readFile(fifo).status; }),
              FileContent::Status::Unreadable);
    // A device is refused like a FIFO, although reading this one would simply give an empty text.
    EXPECT_EQ(readFile("/dev/null").status, FileContent::Status::Unreadable);
}

TEST(ConfigurationOnAFifo, OpenAndSaveRefuseItWithoutBlocking) {
    TempFolder folder;
    const std::string fifo = folder.file("pipe.kst");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    MemoryFields fields;
    EXPECT_EQ(
        withoutBlocking(fifo, [&] { return errorOf([&] { openConfiguration(fields, fifo); }); }),
        "Unable to read " + fifo);
    EXPECT_EQ(
        withoutBlocking(fifo, [&] { return errorOf([&] { saveConfiguration(fields, fifo); }); }),
        "Unable to write to " + fifo);
    EXPECT_FALSE(saveFile("/dev/null", "x"));
}

TEST(SaveFile, KeepsEveryNameOfAFileWithSeveralLinks) {
    TempFolder folder;
    const std::string path = folder.file("a.kst");
    const std::string other = folder.file("b.kst");
    writeBytes(path, "[TCV]\r\neditTCV1_1=+1\r\n");
    fs::create_hard_link(path, other);
    const auto inode = [](const std::string& p) {
        struct stat info {};
        ::stat(p.c_str(), &info);
        return info.st_ino;
    };
    const auto before = inode(path);

    MemoryFields fields;
    fields.setText("editTCV1_1", "+421");
    saveConfiguration(fields, path, {LockWait, folder.file("cache")});
    EXPECT_EQ(inode(path), before);
    EXPECT_EQ(fs::hard_link_count(path), 2u);
    EXPECT_EQ(readBytes(other), readBytes(path));
    EXPECT_NE(readBytes(other).find("editTCV1_1=+421\r\n"), std::string::npos);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.kst", "b.kst", "cache"}));
    EXPECT_TRUE(fs::is_empty(folder.file("cache")));

    // Written in place or not, a read-only file stays as it is.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(saveFile(path, "new"));
    EXPECT_NE(readBytes(other), "new");
}

TEST(SaveFile, ReplacesOnlyWhereAReplaceKeepsEverything) {
    struct Case {
        ReplaceFacts facts;
        SaveMethod method;
    };
    // Replacing needs three things at once: a folder that may be written, a single link and an
    // owner that is kept. Failing just one of them is enough to choose writing in place.
    const Case cases[] = {
        {{true, 1, true}, SaveMethod::Replace},
        {{false, 1, true}, SaveMethod::InPlace}, // a shared folder the user may not write
        {{true, 2, true}, SaveMethod::InPlace},  // another name would keep the old content
        {{true, 1, false}, SaveMethod::InPlace}, // another user's file, or a foreign group
        {{false, 3, false}, SaveMethod::InPlace},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseSaveMethod(c.facts), c.method)
            << c.facts.folderWritable << c.facts.links << c.facts.ownerKept;
    }
}

// Runs `save` in a child that dies of SIGXFSZ once it writes past 4 KiB of a
// file, as `user` when given.
void killWhileSaving(const std::function<void()>& save, std::optional<uid_t> user = std::nullopt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit none{0, 0};
        const rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_CORE, &none);
        // A child that cannot change its user leaves with 3, which the parent reports as a failure
        // since it expects death by the signal.
        if (user && !becomeUser(*user)) {
            ::_exit(3);
        }
        ::setrlimit(RLIMIT_FSIZE, &small);
        // An ignored signal would be inherited over the fork, and the write would then fail with
        // an error instead of killing the child.
        std::signal(SIGXFSZ, SIG_DFL);
        save();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit fails here too: it means that the save never reached the limit and the test
    // has cut nothing short.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
}

TEST(ReplaceFile, AKilledReplaceLeavesOneTemporaryFileThatTheNextOneRemoves) {
    TempFolder folder;
    const std::string path = folder.file("a.kst");
    writeBytes(path, "old");
    fs::permissions(path, fs::perms(0644));
    const std::string big(1 << 16, 'x');
    for (int kill = 0; kill < 3; ++kill) {
        // Dies half-way through writing the temporary file.
        killWhileSaving(
            [&] { [[maybe_unused]] const WriteOutcome replaced = replaceFile(path, big); });
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{".a.kst.new", "a.kst"}));
    EXPECT_EQ(readBytes(path), "old");
    // Half of the new text was never readable by others.
    EXPECT_EQ(fs::status(folder.file(".a.kst.new")).permissions() & fs::perms::all,
              fs::perms(0600));

    ASSERT_TRUE(replaceFile(path, "new"));
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.kst"});
}

TEST(SaveFile, AnotherWriterThatGoesOnTooLongIsNamed) {
    TempFolder folder;
    const std::string replaced = folder.file("a.kst");
    const std::string inPlace = folder.file("b.kst");
    writeBytes(replaced, "old");
    writeBytes(inPlace, "old");
    fs::create_hard_link(inPlace, folder.file("c.kst"));
    const SaveOptions options{std::chrono::milliseconds(20), folder.file("cache")};
    MemoryFields fields;
    // A replace under way holds its temporary file, a write in place the file.
    const std::pair<std::string, std::string> cases[] = {
        {replaced, folder.file(".a.kst.new")},
        {inPlace, inPlace},
    };
    for (const auto& [target, held] : cases) {
        const int fd = ::open(held.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        EXPECT_EQ(saveFile(target, "new", options).status, WriteOutcome::Status::Busy);
        EXPECT_EQ(errorOf([&, &target = target] { saveConfiguration(fields, target, options); }),
                  "Another program is saving " + target + "; try again");
        EXPECT_EQ(readBytes(target), "old");
        ::close(fd);
        EXPECT_TRUE(saveFile(target, "new", options));
        EXPECT_EQ(readBytes(target), "new");
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.kst", "b.kst", "c.kst", "cache"}));
}

// How many open files of this process lead to `path`.
int openedHere(const std::string& path) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code unreadable;
        count += fs::read_symlink(entry.path(), unreadable) == path ? 1 : 0;
    }
    return count;
}

TEST(SaveFile, AFileReplacedWhileASaveInPlaceWaitedIsLeftAloneAndTheNewOneWritten) {
    TempFolder folder;
    const std::string path = folder.file("a.kst");
    writeBytes(path, "old");
    fs::create_hard_link(path, folder.file("b.kst")); // so the file is written in place
    const int held = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto saving = std::async(std::launch::async, [&] {
        return saveFile(path, "new", {LockWait, folder.file("cache")});
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (openedHere(path) < 2 && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    ASSERT_EQ(openedHere(path), 2) << "the Save opened the file";
    // Another program saves by a replace meanwhile.
    writeBytes(folder.file("theirs"), "theirs");
    fs::rename(folder.file("theirs"), path);
    ::close(held);

    EXPECT_TRUE(saving.get());
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(readBytes(folder.file("b.kst")), "old") << "the file no longer named a.kst";
}

TEST(ReplaceFile, ATemporaryNameThatCannotBeTakenGivesWayToOneOfItsOwn) {
    TempFolder folder;
    const std::string path = folder.file("a.kst");
    writeBytes(path, "old");
    writeBytes(folder.file("elsewhere"), "kept");
    // What another user may leave under the usual name.
    for (const bool link : {true, false}) {
        const std::string usual = folder.file(".a.kst.new");
        if (link) {
            fs::create_symlink(folder.file("elsewhere"), usual);
        } else {
            fs::create_directory(usual);
        }
        ASSERT_TRUE(replaceFile(path, link ? "through a name of its own" : "again"));
        EXPECT_EQ(readBytes(path), link ? "through a name of its own" : "again");
        EXPECT_EQ(readBytes(folder.file("elsewhere")), "kept");
        EXPECT_EQ(folder.names(), (std::vector<std::string>{".a.kst.new", "a.kst", "elsewhere"}));
        fs::remove(usual);
    }
}

TEST(SaveFile, AKilledSaveInPlaceLeavesItsPreviousTextToldOfAndNeverSavedOver) {
    TempFolder folder;
    const std::string old = "[TCV]\r\neditTCV1_1=+421\r\n";
    const std::string big(1 << 16, 'x');
    const std::string cache = folder.file("cache");
    const std::string path = folder.file("a.kst");
    writeBytes(path, old);
    fs::create_hard_link(path, folder.file("b.kst"));
    for (int kill = 0; kill < 3; ++kill) {
        killWhileSaving([&] {
            [[maybe_unused]] const auto saved = saveFile(path, big, {LockWait, cache});
        });
    }
    // The file itself is torn, but its previous text is whole.
    const std::string torn = readBytes(path);
    EXPECT_EQ(torn.size(), 4096u);
    const std::optional<LeftBackup> left = findLeftBackup(cache, path);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(noticeOf(*left),
              "A Save of " + path + " was cut short; its previous text is kept in " + left->kept);
    EXPECT_EQ(readBytes(left->kept), old);

    // Told of at every Open until it is settled, and never saved over.
    MemoryFields fields;
    for (int open = 0; open < 2; ++open) {
        EXPECT_EQ(openConfiguration(fields, path, cache).notice, noticeOf(*left));
    }
    EXPECT_EQ(errorOf([&] {
                  saveConfiguration(fields, path, {LockWait, cache});
              }),
              "Not saved: a Save of " + path + " was cut short and its previous text is kept in " +
                  left->kept + "; restore it with cp " + left->kept + " " + path + ", or remove " +
                  left->kept + " to keep the file as it is");
    EXPECT_EQ(readBytes(path), torn);

    ASSERT_TRUE(restoreBackup(cache, *left, path));
    EXPECT_EQ(readBytes(folder.file("b.kst")), old);
    EXPECT_TRUE(fs::is_empty(cache));
    EXPECT_EQ(openConfiguration(fields, path, cache).notice, std::nullopt);
    EXPECT_EQ(fields.text("editTCV1_1"), "+421");
    saveConfiguration(fields, path, {LockWait, cache});
}

// A backup that the file no longer needs, found where a Save was killed after
// the file was written, or once the previous text was put back by hand.
TEST(SaveFile, ABackupWhoseFileHoldsAWholeTextGoesWithoutAWord) {
    TempFolder folder;
    const std::string cache = folder.file("cache");
    const std::string path = folder.file("a.kst");
    const std::string old = "[TCV]\r\neditTCV1_1=+1\r\n";
    const std::string now = "[TCV]\r\neditTCV1_1=+2\r\n";
    struct Case {
        std::string fileHolds;
        bool left;
    };
    const Case cases[] = {
        {now, false},             // the Save completed
        {old, false},             // put back (cp), or never written over
        {now.substr(0, 9), true}, // torn
        {now + "more", true},     // torn otherwise
    };
    for (const Case& c : cases) {
        writeBytes(path, old);
        struct stat file {};
        ASSERT_EQ(::stat(path.c_str(), &file), 0);
        {
            SaveBackup backup(cache, file);
            ASSERT_EQ(backup.keep(path, old, now), 0); // and never dropped
        }
        writeBytes(path, c.fileHolds);
        EXPECT_EQ(findLeftBackup(cache, path).has_value(), c.left) << c.fileHolds;
        EXPECT_EQ(fs::is_empty(cache), !c.left) << c.fileHolds;
        if (const std::optional<LeftBackup> left = findLeftBackup(cache, path)) {
            discardBackup(cache, *left);
            EXPECT_TRUE(fs::is_empty(cache));
            EXPECT_EQ(readBytes(path), c.fileHolds);
        }
    }
}

TEST(SaveFile, AKilledSaveInAFolderTheUserMayNotWriteLosesNothing) {
    const ThrowawayUser user("save");
    if (!user.uid()) {
        GTEST_SKIP() << "needs root to make a user of its own";
    }
    TempFolder folder;
    const std::string shared = folder.file("shared");
    const std::string cache = folder.file("cache");
    const std::string path = shared + "/a.kst";
    fs::create_directory(shared);
    fs::create_directory(cache);
    fs::permissions(cache, fs::perms(0700));
    fs::permissions(folder.file(""), fs::perms(0755));
    writeBytes(path, "old");
    ASSERT_EQ(::chown(path.c_str(), *user.uid(), user.gid()), 0);
    ASSERT_EQ(::chown(cache.c_str(), *user.uid(), user.gid()), 0);
    killWhileSaving(
        [&] {
            [[maybe_unused]] const auto saved =
                saveFile(path, std::string(1 << 16, 'x'), {LockWait, cache});
        },
        user.uid());
    // The user's own backup, that only the user's processes use.
    EXPECT_EQ(findLeftBackup(cache, path), std::nullopt);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::optional<LeftBackup> left =
            becomeUser(*user.uid()) ? findLeftBackup(cache, path) : std::nullopt;
        ::_exit(left && readBytes(left->kept) == "old" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(fs::directory_iterator(shared)->path().filename(), "a.kst") << "nothing beside it";
}

// XDG_RUNTIME_DIR set to `folder`, or unset when empty, for as long as it lives.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::string& folder) {
        if (const char* was = std::getenv("XDG_RUNTIME_DIR")) {
            saved_ = was;
        }
        folder.empty() ? ::unsetenv("XDG_RUNTIME_DIR")
                       : ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolder() {
        saved_ ? ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::optional<std::string> saved_;
};

fs::perms modeOf(const std::string& path) {
    return fs::symlink_status(path).permissions() & fs::perms::all;
}

// What a Save run as root with the user's HOME (sudo -E), or a user after
// such a Save, finds as the cache folder.
TEST(BackupFolder, OnlyAFolderOfTheProcesssOwnIsUsedOrMade) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give folders to another user";
    }
    constexpr uid_t Other = 65534;
    TempFolder folder;
    const std::string runtime = folder.file("runtime");
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms(0700));
    const std::string others = folder.file("others");
    fs::create_directory(others);
    ASSERT_EQ(::chown(others.c_str(), Other, Other), 0);
    fs::create_directory(folder.file("own"));
    fs::permissions(folder.file("own"), fs::perms(0700));
    enum class Plant { Nothing, OthersFolder, OpenFolder, Link };
    struct Case {
        std::string preferred;
        Plant plant;
        bool used;
    };
    const Case cases[] = {
        {folder.file("cache/tarvik-programmer"), Plant::Nothing, true}, // made, with its parent
        {folder.file("own"), Plant::Nothing, true},
        {folder.file("theirs"), Plant::OthersFolder, false},
        {folder.file("open"), Plant::OpenFolder, false},
        {folder.file("link"), Plant::Link, false},
        {others + "/.cache/tarvik-programmer", Plant::Nothing, false}, // in another's home
    };
    for (const Case& c : cases) {
        switch (c.plant) {
        case Plant::Nothing:
            break;
        case Plant::OthersFolder:
            fs::create_directory(c.preferred);
            fs::permissions(c.preferred, fs::perms(0700));
            ASSERT_EQ(::chown(c.preferred.c_str(), Other, Other), 0);
            break;
        case Plant::OpenFolder:
            fs::create_directory(c.preferred);
            fs::permissions(c.preferred, fs::perms(0755));
            break;
        case Plant::Link:
            fs::create_directory_symlink(folder.file("own"), c.preferred);
            break;
        }
        for (const bool withRuntime : {true, false}) {
            const RuntimeFolder set(withRuntime ? runtime : "");
            std::string made;
            {
                const BackupFolder backups(c.preferred, BackupFolder::Use::Make);
                ASSERT_TRUE(backups.found()) << c.preferred;
                const std::string expected = c.used        ? c.preferred
                                             : withRuntime ? runtime + "/tarvik-programmer"
                                                           : backups.path();
                EXPECT_EQ(backups.path(), expected) << c.preferred;
                EXPECT_TRUE(c.used || withRuntime || backups.path().starts_with("/tmp/"));
                EXPECT_EQ(modeOf(backups.path()), fs::perms(0700)) << c.preferred;
                EXPECT_EQ(fs::status(backups.path()).permissions(), fs::perms(0700));
                made = backups.path();
            }
            EXPECT_EQ(fs::exists(made), c.used || withRuntime) << "a private folder left empty";
            EXPECT_FALSE(fs::exists(others + "/.cache"));
        }
    }
    EXPECT_TRUE(fs::is_empty(folder.file("own")));
}

// As a user's cache folder is after a Save as root under sudo -E.
TEST(SaveFile, ACacheFolderOfAnotherUserNeitherStopsASaveInPlaceNorGetsItsText) {
    const ThrowawayUser user("cache");
    if (!user.uid()) {
        GTEST_SKIP() << "needs root to make a user of its own";
    }
    TempFolder folder;
    fs::permissions(folder.file(""), fs::perms(0755));
    const std::string home = folder.file("home");
    const std::string cache = home + "/tarvik-programmer";
    const std::string path = home + "/a.kst";
    fs::create_directories(cache);
    fs::permissions(cache, fs::perms(0700)); // root's
    writeBytes(path, "old");
    fs::create_hard_link(path, home + "/b.kst");
    for (const std::string& own : {home, path, home + "/b.kst"}) {
        ASSERT_EQ(::chown(own.c_str(), *user.uid(), user.gid()), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::unsetenv("XDG_RUNTIME_DIR");
        const bool saved =
            becomeUser(*user.uid()) && static_cast<bool>(saveFile(path, "new", {LockWait, cache}));
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saved";
    EXPECT_EQ(readBytes(home + "/b.kst"), "new");
    EXPECT_TRUE(fs::is_empty(cache));
}

TEST(SaveFile, AFullCacheIsNamedWithItsDiskNotTakenForTheFilesDisk) {
    TempFolder folder;
    const std::string disk = folder.file("disk");
    fs::create_directory(disk);
    if (::mount("tarvik-test", disk.c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0) {
        GTEST_SKIP() << "cannot mount a small file system: " << std::strerror(errno);
    }
    const std::string path = folder.file("a.kst");
    const std::string old(32768, 'o');
    writeBytes(path, old);
    fs::create_hard_link(path, folder.file("b.kst"));
    const SaveOptions options{LockWait, disk};
    MemoryFields fields;
    EXPECT_EQ(errorOf([&] { saveConfiguration(fields, path, options); }),
              "Unable to write to " + path + ": its previous text cannot be kept in " + disk +
                  ", on the disk mounted at " + disk + " (No space left on device)");
    EXPECT_EQ(readBytes(path), old);
    ::umount2(disk.c_str(), MNT_DETACH);
}

TEST(SaveFile, AFullDiskLeavesAFileWrittenInPlaceByteForByte) {
    TempFolder folder;
    const std::string disk = folder.file("disk");
    fs::create_directory(disk);
    if (::mount("tarvik-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system: " << std::strerror(errno);
    }
    const std::string path = disk + "/a.kst";
    const std::string old = "[TCV]\r\neditTCV1_1=+421\r\n";
    writeBytes(path, old);
    fs::create_hard_link(path, disk + "/b.kst");
    const int filler = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::string block(4096, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(filler, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(filler);
    const SaveOptions options{LockWait, folder.file("cache")};
    const WriteOutcome outcome = saveFile(path, std::string(32768, 'x'), options);
    EXPECT_EQ(outcome.status, WriteOutcome::Status::Failed);
    EXPECT_EQ(outcome.error, ENOSPC);
    MemoryFields fields;
    fields.setText("memoSMSV1", std::string(4000, 'a')); // more than the file's one page
    EXPECT_EQ(errorOf([&] { saveConfiguration(fields, path, options); }),
              "Unable to write to " + path + " (No space left on device)");
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(findLeftBackup(options.backupFolder, path), std::nullopt);
    ::umount2(disk.c_str(), MNT_DETACH);
}

TEST(SaveFile, WritersInPlaceOfTheSameFileNeverMixTheirTexts) {
    TempFolder folder;
    const std::string path = folder.file("a.kst");
    writeBytes(path, "old");
    fs::create_hard_link(path, folder.file("b.kst"));
    // Different lengths and letters make a mixture visible: the shorter text written over the
    // longer one without a cut would leave 20000 b followed by 10000 a.
    const std::string longer(30000, 'a');
    const std::string shorter(20000, 'b');
    const SaveOptions options{LockWait, folder.file("cache")};
    for (int round = 0; round < 200; ++round) {
        // Releases both writers at the same moment in each round, as starting the threads alone
        // would often let the first finish before the second begins.
        std::latch start(2);
        const auto writer = [&](const std::string& text) {
            start.arrive_and_wait();
            EXPECT_TRUE(saveFile(path, text, options));
        };
        std::thread first(writer, longer);
        std::thread second(writer, shorter);
        first.join();
        second.join();
        const std::string text = readBytes(path);
        ASSERT_TRUE(text == longer || text == shorter) << "round " << round;
    }
}

TEST(ReplaceFile, WritersOfTheSameFileTakeTurns) {
    TempFolder folder;
    const std::string path = folder.file("a.kst");
    auto writer = [&](char fill) {
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(replaceFile(path, std::string(20000 + i, fill)));
        }
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();
    const std::string last = readBytes(path);
    // Either writer may come last, but its final text is the one for i = 49, which is 20000 + 49
    // characters of one letter. The first character tells which writer it was.
    EXPECT_EQ(last, std::string(20049, last.front()));
    // Both writers use the same temporary name in turn, and nothing of it may remain after 100
    // replacements.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.kst"});
}

} // namespace
