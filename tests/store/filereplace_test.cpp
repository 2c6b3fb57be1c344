#include "store/filereplace.h"

#include "tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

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

    ASSERT_TRUE(replaceFile(folder.file("fresh.reg"), "x", 0664));
    EXPECT_EQ(fs::status(folder.file("fresh.reg")).permissions() & fs::perms::all, fs::perms(0664));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.kst", "fresh.reg", "link.kst"}));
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
    writeBytes(folder.file("a"), std::string("with\0zero", 9));
    EXPECT_EQ(readFile(folder.file("a")).bytes, std::string("with\0zero", 9));
    EXPECT_EQ(readFile(folder.file("a")).status, FileContent::Status::Read);
    EXPECT_EQ(readFile(folder.file("b")).status, FileContent::Status::Missing);
    EXPECT_EQ(readFile(folder.file("a/b")).status, FileContent::Status::Missing);
    EXPECT_EQ(readFile(folder.file("dir")).status, FileContent::Status::Unreadable);
}

} // namespace
