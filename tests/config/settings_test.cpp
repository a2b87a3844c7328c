// The two settings: defaults, the values the tool types give, and the reading of start-up icons.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "game/board.h"
#include "support/icon_writer.h"

namespace {

using Lines = std::vector<std::string>;

// Drives the reading of icon tool types into two shared settings, graphicsDir and winLength. The
// tests write icons under relative names, pass those names without ".info" to the single-icon or
// the start-up reader, and compare both settings afterwards. The settings outlive a test, so SetUp
// puts the defaults back, and the table tests do so again before each row.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { setDefaultSettings(); }

    static void writeIcon(const std::string& name, const Lines& lines) {
        icon_writer::writeFile(name + ".info", icon_writer::textIcon(lines));
    }

    // Reads one icon named `name` whose only entry is `entry`.
    static bool readSingleEntry(const std::string& entry) {
        // The same file serves each call, so a table can loop over entries without inventing
        // names.
        writeIcon("prog", {entry});
        std::string name = "prog";
        WBArg argument{0, name.data()};
        return readIconToolTypes(&argument);
    }

    // GoogleTest builds a new fixture for each test, so each one gets its own directory, made
    // before SetUp runs.
    icon_writer::ScopedTempDir dir_;
};

TEST_F(SettingsTest, DefaultsAreGfxAndFive) {
    // SetUp has already given the defaults, so both settings are moved away first; otherwise the
    // checks would pass even if the call did nothing.
    std::strcpy(graphicsDir, "elsewhere");
    winLength = 9;
    setDefaultSettings();
    EXPECT_STREQ(graphicsDir, "gfx");
    EXPECT_EQ(winLength, 5);
}

struct DirCase {
    std::string value;
    std::string expected;
};

TEST_F(SettingsTest, GraphicsDirLosesOneTrailingSlashAndIsCutTo251Characters) {
    const std::string long251(251, 'd');
    // The long rows stand on both sides of the limit: 251 characters stay whole, 252 lose the last
    // one, and 751 end as the same 251.
    const DirCase cases[] = {
        {"pics/", "pics"},
        {"pics//", "pics/"},
        {"/", ""},
        {"pics", "pics"},
        {"", ""},
        {"my pics/sub", "my pics/sub"},
        {long251, long251},
        {long251 + "e", long251},
        {long251 + std::string(500, 'e'), long251},
        // Cut first: the 251st character is now the last, and a slash there goes too.
        {std::string(250, 'd') + "/e", std::string(250, 'd')},
    };
    for (const DirCase& c : cases) {
        SCOPED_TRACE("GRAPHICSDIR=" + c.value);
        // Without this a row could pass on its predecessor's result: the 252-character row expects
        // the very folder that the 251-character row leaves behind.
        setDefaultSettings();
        EXPECT_TRUE(readSingleEntry("GRAPHICSDIR=" + c.value));
        EXPECT_EQ(std::string(graphicsDir), c.expected);
        EXPECT_EQ(winLength, 5);
    }
}

// Holds the whole entry, not just the value as DirCase does, because some rows vary the name's
// case or leave out the "=".
struct NumberCase {
    std::string entry;
    int32_t expected;
};

TEST_F(SettingsTest, HowManyToWinIsReadAsADecimalNumber) {
    // Blanks and one sign may come before the digits, and reading ends at the first other
    // character, so "\t 4 5" gives 4. Without a digit in that place the result is 0, as for "+-4",
    // and not the default 5. Numbers outside 32 bits stop at the nearer limit: 2147483648 gives
    // 2147483647.
    const NumberCase cases[] = {
        {"HOWMANYTOWIN=4", 4},
        {"HOWMANYTOWIN=+4", 4},
        {"HOWMANYTOWIN=4x", 4},
        {"HOWMANYTOWIN=  4", 4},
        {"HOWMANYTOWIN=\t 4 5", 4},
        {"HOWMANYTOWIN=0004", 4},
        {"HOWMANYTOWIN=-3", -3},
        {"HOWMANYTOWIN=0", 0},
        {"HOWMANYTOWIN=abc", 0},
        {"HOWMANYTOWIN=", 0},
        {"HOWMANYTOWIN", 0},
        {"HOWMANYTOWIN=+-4", 0},
        {"HOWMANYTOWIN=- 4", 0},
        {"HOWMANYTOWIN=x4", 0},
        {"howmanytowin=7", 7},
        {"HOWMANYTOWIN=2147483647", INT32_MAX},
        {"HOWMANYTOWIN=2147483648", INT32_MAX},
        {"HOWMANYTOWIN=-2147483648", INT32_MIN},
        {"HOWMANYTOWIN=-2147483649", INT32_MIN},
        {"HOWMANYTOWIN=99999999999", INT32_MAX},
        {"HOWMANYTOWIN=-99999999999", INT32_MIN},
        {"HOWMANYTOWIN=18446744073709551617", INT32_MAX},  // 2^64 + 1 must not wrap to 1
        {"HOWMANYTOWIN=" + std::string(400, '9'), INT32_MAX},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.entry);
        setDefaultSettings();
        // True even for "abc": the result tells that the icon was read, not that its value was a
        // number.
        EXPECT_TRUE(readSingleEntry(c.entry));
        EXPECT_EQ(winLength, c.expected);
        EXPECT_STREQ(graphicsDir, "gfx");
    }
}

TEST_F(SettingsTest, IconWithoutEitherToolTypeIsReadAndChangesNothing) {
    EXPECT_TRUE(readSingleEntry("DONOTWAIT"));
    EXPECT_STREQ(graphicsDir, "gfx");
    EXPECT_EQ(winLength, 5);
    writeIcon("empty", {});
    std::string name = "empty";
    WBArg argument{0, name.data()};
    EXPECT_TRUE(readIconToolTypes(&argument));
}

TEST_F(SettingsTest, UnreadableArgumentIsRefusedAndChangesNothing) {
    // Starts with the two bytes of a classic icon but ends after four, so it must be refused and
    // not taken for a text icon.
    icon_writer::writeFile("broken.info", icon_writer::Bytes{0xE3, 0x10, 0x00, 0x01});
    std::string missing = "missing";
    std::string broken = "broken";
    std::string empty;
    const WBArg arguments[] = {{0, missing.data()}, {0, broken.data()}, {0, empty.data()}, {0, nullptr}};
    for (const WBArg& argument : arguments) {
        EXPECT_FALSE(readIconToolTypes(&argument));
    }
    EXPECT_FALSE(readIconToolTypes(nullptr));
    // Nothing resets the settings between the calls, so a change made by an earlier refusal would
    // still show here.
    EXPECT_STREQ(graphicsDir, "gfx");
    EXPECT_EQ(winLength, 5);
}

// ---- The start-up message -----------------------------------------------------------------

// The icons available to the start-up cases, each in its own file.
void writeStartupIcons() {
    icon_writer::writeFile("prog.info", icon_writer::textIcon({"GRAPHICSDIR=progpics/", "HOWMANYTOWIN=6"}));
    icon_writer::writeFile("winonly.info", icon_writer::textIcon({"HOWMANYTOWIN=3"}));
    // The entry in parentheses must not count as HOWMANYTOWIN, so this icon changes the folder
    // only; a win length of 8 would show that it was matched.
    icon_writer::writeFile("dironly.info",
                           icon_writer::textIcon({"(HOWMANYTOWIN=8)", "GRAPHICSDIR=projpics"}));
    icon_writer::writeFile("plain.info", icon_writer::textIcon({"DONOTWAIT"}));
    // Stands behind the unreadable argument in the rows that stop, where a win length of 9 would
    // mean that reading went on.
    icon_writer::writeFile("last.info", icon_writer::textIcon({"HOWMANYTOWIN=9"}));
    icon_writer::writeFile("broken.info", icon_writer::Bytes{0xE3, 0x10, 0x00, 0x01});
}

struct StartupCase {
    const char* label;
    std::vector<const char*> names;  // nullptr: an argument without a name
    // A negative count under test therefore has to be another number, such as the -5 below.
    int32_t numArgs;                 // -1 here stands for "as many as names"
    const char* expectedDir;
    int32_t expectedWinLength;
};

// The first name is the program's icon, the rest are projects. In the row with four names the win
// length goes from 6 to 3, stays 3 through "dironly", and ends at 9. A stop keeps what was read
// before it: "prog", "missing", "last" leaves progpics and 6.
const StartupCase kStartupCases[] = {
    {"program icon only", {"prog"}, -1, "progpics", 6},
    {"project overrides win length", {"prog", "winonly"}, -1, "progpics", 3},
    {"project overrides folder only", {"prog", "dironly"}, -1, "projpics", 6},
    {"later projects override earlier", {"prog", "winonly", "dironly", "last"}, -1, "projpics", 9},
    {"icon without tool types goes on", {"prog", "plain", "winonly"}, -1, "progpics", 3},
    {"program without icon reads nothing", {"missing", "winonly"}, -1, "gfx", 5},
    {"missing project stops", {"prog", "missing", "last"}, -1, "progpics", 6},
    {"damaged project stops", {"prog", "broken", "last"}, -1, "progpics", 6},
    {"empty name stops", {"prog", "", "last"}, -1, "progpics", 6},
    {"null name stops", {"prog", nullptr, "last"}, -1, "progpics", 6},
    {"count bounds the list", {"prog", "winonly"}, 1, "progpics", 6},
    {"no arguments", {"prog", "winonly"}, 0, "gfx", 5},
    {"negative count", {"prog", "winonly"}, -5, "gfx", 5},
    {"most negative count", {"prog", "winonly"}, INT32_MIN, "gfx", 5},
};

TEST_F(SettingsTest, StartupReadsArgumentsInOrderUntilOneCannotBeRead) {
    writeStartupIcons();
    for (const StartupCase& c : kStartupCases) {
        SCOPED_TRACE(c.label);
        setDefaultSettings();
        // Sized once and never grown, because the arguments keep pointers into these strings and
        // moving a short string would move its characters.
        std::vector<std::string> storage(c.names.size());
        std::vector<WBArg> arguments;
        for (size_t i = 0; i < c.names.size(); ++i) {
            if (c.names[i] != nullptr) storage[i] = c.names[i];
            // A null name stays a null pointer while "" becomes a pointer to an empty string, so
            // the two rows test different input.
            arguments.push_back({0, c.names[i] != nullptr ? storage[i].data() : nullptr});
        }
        WBStartup startup{};
        startup.sm_NumArgs = c.numArgs == -1 ? static_cast<int32_t>(arguments.size()) : c.numArgs;
        startup.sm_ArgList = arguments.data();

        readStartupToolTypes(&startup);
        EXPECT_STREQ(graphicsDir, c.expectedDir);
        EXPECT_EQ(winLength, c.expectedWinLength);
    }
}

TEST_F(SettingsTest, StartupWithoutArgumentListOrMessageReadsNothing) {
    writeStartupIcons();
    WBStartup startup{};
    // The count promises two arguments although there is no list, so the count alone must not lead
    // the reader to the first one.
    startup.sm_NumArgs = 2;
    startup.sm_ArgList = nullptr;
    readStartupToolTypes(&startup);
    readStartupToolTypes(nullptr);
    EXPECT_STREQ(graphicsDir, "gfx");
    EXPECT_EQ(winLength, 5);
}

TEST_F(SettingsTest, ProjectIconOfEachFormOverridesTheProgramIcon) {
    writeStartupIcons();
    icon_writer::ClassicParts classic;
    classic.toolTypes = Lines{"HOWMANYTOWIN=4"};
    // One tool type in three file forms; only the project icon changes form, while prog.info stays
    // the same text icon.
    const std::pair<const char*, icon_writer::Bytes> forms[] = {
        {"text", icon_writer::textIcon({"HOWMANYTOWIN=4"}, "\r\n")},
        {"classic", icon_writer::classicIcon(classic)},
        {"png", icon_writer::pngIcon({icon_writer::toolType("HOWMANYTOWIN=4")})},
    };
    for (const auto& [form, bytes] : forms) {
        SCOPED_TRACE(form);
        setDefaultSettings();
        icon_writer::writeFile("project.info", bytes);
        std::string program = "prog";
        std::string project = "project";
        WBArg arguments[] = {{0, program.data()}, {0, project.data()}};
        WBStartup startup{};
        startup.sm_NumArgs = 2;
        startup.sm_ArgList = arguments;
        readStartupToolTypes(&startup);
        // The project names no folder, so the program icon's progpics remains while its 6 gives
        // way to 4.
        EXPECT_STREQ(graphicsDir, "progpics");
        EXPECT_EQ(winLength, 4);
    }
}

TEST_F(SettingsTest, ShippedProgramIconHoldsTheDefaults) {
    // The three steps up drop the file name, "config" and "tests", which leaves the top of the
    // source tree.
    const std::filesystem::path shipped =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "pellmark.info";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
    std::filesystem::copy_file(shipped, "pellmark.info");
    // Neither value is a default, so the defaults found afterwards must have come from the icon.
    std::strcpy(graphicsDir, "elsewhere");
    winLength = 0;
    std::string name = "pellmark";
    WBArg argument{0, name.data()};
    EXPECT_TRUE(readIconToolTypes(&argument));
    EXPECT_STREQ(graphicsDir, "gfx");
    EXPECT_EQ(winLength, 5);
}

}  // namespace
