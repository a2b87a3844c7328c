// Tests of finding the page build's packed files by the paths the program opens.
#include "platform/system/packed_files.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

constexpr std::array<uint8_t, 3> kBytes{1, 2, 3};

const std::array<PackedFile, 4> kFiles{{
    {"gfx/0.gif", kBytes},
    {"gfx/1.gif", kBytes},
    {"pellmark.info", kBytes},
    {"deep/er/x", kBytes},
}};

// The name found, or "" for nothing.
std::string found(const char* path) {
    const PackedFile* file = findPackedFile(kFiles, path);
    return file ? std::string(file->name) : std::string();
}

TEST(PackedFiles, PathsResolveAsTheSystemResolvesThem) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/pellmark.info", "pellmark.info"},
        {"pellmark.info", "pellmark.info"},
        {"//gfx//0.gif", "gfx/0.gif"},
        {"./gfx/./1.gif", "gfx/1.gif"},
        {"/gfx/../pellmark.info", "pellmark.info"},
        {"/../../gfx/0.gif", "gfx/0.gif"},
        {"/deep/er/../er/x", "deep/er/x"},
        {"deep/er/../../gfx/0.gif", "gfx/0.gif"},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.path), c.expected) << c.path;
}

// Folders, missing names and paths through a name that is no folder open nothing, as they open
// no regular file on the desktop.
TEST(PackedFiles, NothingButAPackedFileIsFound) {
    const char* const paths[] = {
        "",
        "/",
        ".",
        "/gfx",
        "/gfx/",
        "gfx/..",
        "/deep/er",
        "/gfx/2.gif",
        "/GFX/0.gif",
        "/gfx/0.gi",
        "/gfx/0.gif/",
        "/gfx/0.gif/.",
        "/pellmark.info/../gfx/0.gif",
        "/nothere/../pellmark.info",
        "/gfx/0.gif/..",
    };
    for (const char* path : paths) EXPECT_EQ(found(path), "") << path;
}

}  // namespace
