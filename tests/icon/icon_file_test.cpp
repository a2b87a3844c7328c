// Finding and opening icon files: names, size limit, and files that are not regular.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/icon/icon.h"
#include "support/icon_writer.h"

namespace {

using icon_writer::Bytes;

constexpr size_t kOneMiB = size_t{1} << 20;

// A text icon of exactly `size` bytes whose first entry is "A=1".
Bytes textIconOfSize(size_t size) {
    Bytes bytes = icon_writer::textIcon({"A=1"});
    bytes.resize(size, 'x');
    return bytes;
}

bool readable(const char* name) {
    DiskObject* icon = GetDiskObject(name);
    FreeDiskObject(icon);
    return icon != nullptr;
}

TEST(GetDiskObject, ReadsNamePlusInfoFromTheCurrentFolder) {
    icon_writer::ScopedTempDir dir;
    std::filesystem::create_directory("sub");
    icon_writer::writeFile("sub/prog.info", icon_writer::textIcon({"A=1"}));
    icon_writer::writeFile("other", icon_writer::textIcon({"A=1"}));

    EXPECT_TRUE(readable("sub/prog"));
    EXPECT_FALSE(readable("prog"));           // not in the current folder
    EXPECT_FALSE(readable("sub/prog.info"));  // ".info" is always added
    EXPECT_FALSE(readable("other"));
    EXPECT_FALSE(readable(""));
    EXPECT_EQ(GetDiskObject(nullptr), nullptr);
}

TEST(GetDiskObject, FilesAboveOneMiBAreRefused) {
    icon_writer::ScopedTempDir dir;
    icon_writer::writeFile("big.info", textIconOfSize(kOneMiB));
    icon_writer::writeFile("bigger.info", textIconOfSize(kOneMiB + 1));

    DiskObject* icon = GetDiskObject("big");
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(icon->do_ToolTypes[0], "A=1");
    FreeDiskObject(icon);
    EXPECT_FALSE(readable("bigger"));
}

TEST(GetDiskObject, OnlyRegularFilesAreRead) {
    icon_writer::ScopedTempDir dir;
    std::filesystem::create_directory("folder.info");
    ASSERT_EQ(::mkfifo("pipe.info", 0600), 0);
    std::filesystem::create_symlink("target.info", "link.info");
    icon_writer::writeFile("target.info", icon_writer::textIcon({"A=1"}));

    EXPECT_FALSE(readable("folder"));
    EXPECT_FALSE(readable("pipe"));  // refused at once, without waiting for a writer
    EXPECT_TRUE(readable("link"));   // a link to a regular file is that file
}

}  // namespace
