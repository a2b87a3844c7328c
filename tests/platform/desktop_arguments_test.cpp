// Tests of how files handed to a desktop start become icon names and their folders.
#include "platform/startup/desktop_arguments.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* path;
    const char* folder;
    const char* name;
};

TEST(DesktopArguments, AFileBecomesItsIconsNameAndFolder) {
    const Case cases[] = {
        {"big", ".", "big"},
        {"big.info", ".", "big"},
        {"/big.info", "/", "big"},
        {"/home/ann/boards/big.info", "/home/ann/boards", "big"},
        {"dir/", "dir", ""},
        {"my boards/a big one.info", "my boards", "a big one"},
        {".info", ".", ".info"},         // nothing before the ending: not an icon's ending
        {"x.info.info", ".", "x.info"},  // one ending comes off
        {"big.INFO", ".", "big.INFO"},   // endings are matched as written
        {"a//b.info", "a/", "b"},
        {"", ".", ""},
    };
    for (const Case& c : cases) {
        const IconArgument got = iconArgumentFor(c.path);
        EXPECT_EQ(got.folder, c.folder) << '"' << c.path << '"';
        EXPECT_EQ(got.name, c.name) << '"' << c.path << '"';
    }
}

}  // namespace
