// Tool type look-up: which entry matches a name, and the value it gives.
#include <gtest/gtest.h>

#include <string>

#include "platform/icon/icon.h"
#include "support/icon_writer.h"

namespace {

const char* const kEntries[] = {
    "(HOWMANYTOWIN=3)",  // disabled entry
    "HOWMANYTOWINX=3",   // longer name
    "howManyToWin=7",
    "HOWMANYTOWIN=9",  // later duplicate, never reached
    "DONOTWAIT",        "EMPTY=", "GRAPHICSDIR=a=b", "\xC4NDERN=1", nullptr,
};

struct LookupCase {
    const char* name;
    int entry;  // index in kEntries of the match, -1 for none
    const char* value;
};

const LookupCase kLookups[] = {
    {"HOWMANYTOWIN", 2, "7"},  // case ignored, first match wins over later and skipped ones
    {"howmanytowin", 2, "7"},      {"HOWMANYTOWINX", 1, "3"},
    {"DONOTWAIT", 4, ""},  // entry without "=": empty value
    {"donotWait", 4, ""},          {"EMPTY", 5, ""},
    {"GRAPHICSDIR", 6, "a=b"},      // only the first "=" separates
    {"HOWMANY", -1, nullptr},       // the entry goes on with a letter, not "="
    {"DONOTWAITNOW", -1, nullptr},  // the entry ends before the name does
    {"\xE4NDERN", -1, nullptr},     // case is ignored for ASCII letters only
    {"NOTTHERE", -1, nullptr},
};

TEST(FindToolType, MatchesByNameThenEqualsOrEnd) {
    for (const LookupCase& c : kLookups) {
        SCOPED_TRACE(c.name);
        const char* found = FindToolType(kEntries, c.name);
        if (c.entry < 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found, c.value);
        // The value is the tail of the matching entry itself, not a copy.
        const char* entry = kEntries[c.entry];
        EXPECT_EQ(found,
                  entry + std::char_traits<char>::length(entry) - std::char_traits<char>::length(c.value));
    }
}

TEST(FindToolType, NullOrEmptyArrayFindsNothing) {
    const char* const empty[] = {nullptr};
    EXPECT_EQ(FindToolType(nullptr, "GRAPHICSDIR"), nullptr);
    EXPECT_EQ(FindToolType(empty, "GRAPHICSDIR"), nullptr);
    EXPECT_EQ(FindToolType(kEntries, nullptr), nullptr);
}

TEST(FindToolType, ValuePointsIntoTheIconUntilItIsFreed) {
    icon_writer::ScopedTempDir dir;
    icon_writer::writeFile("prog.info", icon_writer::textIcon({"A=1", "HOWMANYTOWIN=6"}));
    DiskObject* icon = GetDiskObject("prog");
    ASSERT_NE(icon, nullptr);
    const char* value = FindToolType(icon->do_ToolTypes, "HOWMANYTOWIN");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "6");
    EXPECT_EQ(value, icon->do_ToolTypes[1] + 13);
    FreeDiskObject(icon);
    FreeDiskObject(nullptr);
}

}  // namespace
