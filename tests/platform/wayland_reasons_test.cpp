// Tests of the words for a lost Wayland connection and of libwayland's log made into lines.
#include "platform/backend/wayland_reasons.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks four text functions in tables of independent cases: the sentence for a lost connection,
// the name of a protocol error code, the message inside a libwayland log line, and log text joined
// into one line. The functions are called directly with literal values, so no compositor or
// connection is needed. An empty string is the common answer for nothing to say, whether the
// connection stands, the code has no known name or the line holds no message.
TEST(WaylandReasons, LostConnection) {
    struct Case {
        std::string name;
        int error;
        // Null when the error names no object; the sentence then ends after the code, without id
        // or name.
        const char* interface;
        uint32_t id, code;
        std::string message, expected;
    };
    // Only EPROTO brings in the interface, id, code and message; the other errors ignore them, as
    // the stale message with EPIPE shows. An unknown code or interface loses only the name in
    // parentheses, and the number stays.
    const std::vector<Case> cases{
        {"not lost", 0, nullptr, 0, 0, "", ""},
        {"a protocol error with its code's name", EPROTO, "xdg_surface", 12, 3, "",
         "the compositor raised protocol error 3 on xdg_surface@12 (unconfigured_buffer)"},
        {"the compositor's message after the name", EPROTO, "wl_surface", 3, 0, "buffer scale 0",
         "the compositor raised protocol error 0 on wl_surface@3 (invalid_scale): buffer scale 0"},
        {"a code beyond the ones we know", EPROTO, "wl_shm", 4, 9, "",
         "the compositor raised protocol error 9 on wl_shm@4"},
        {"an interface we do not know", EPROTO, "wp_viewport", 40, 1, "bad",
         "the compositor raised protocol error 1 on wp_viewport@40: bad"},
        {"no interface named", EPROTO, nullptr, 0, 2, "", "the compositor raised protocol error 2"},
        {"the last code of xdg_wm_base", EPROTO, "xdg_wm_base", 2, 6, "",
         "the compositor raised protocol error 6 on xdg_wm_base@2 (unresponsive)"},
        {"a closed socket", EPIPE, nullptr, 0, 0, "", "the compositor closed the connection"},
        {"a reset connection", ECONNRESET, nullptr, 0, 0, "", "the compositor closed the connection"},
        {"any other system error", ENOMEM, nullptr, 0, 0, "", std::strerror(ENOMEM)},
        {"a message without a protocol error is not shown", EPIPE, nullptr, 0, 0, "stale",
         "the compositor closed the connection"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lostConnectionReason(c.error, c.interface, c.id, c.code, c.message), c.expected) << c.name;
}

TEST(WaylandReasons, ProtocolErrorNamesFollowTheProtocolFiles) {
    struct Case {
        std::string interface;
        uint32_t code;
        std::string expected;
    };
    // A code means something only together with its interface: 2 is no_memory on wl_display but
    // invalid_size on wl_surface. Codes outside an interface's known range give an empty name, not
    // a neighbour's.
    const std::vector<Case> cases{
        {"wl_display", 0, "invalid_object"},
        {"wl_display", 2, "no_memory"},
        {"xdg_surface", 0, ""},  // xdg_surface's codes start at 1
        {"xdg_surface", 1, "not_constructed"},
        {"xdg_surface", 5, "invalid_size"},
        {"xdg_toplevel", 1, "invalid_parent"},
        {"wl_surface", 2, "invalid_size"},
        {"zxdg_toplevel_decoration_v1", 2, "orphaned"},
        {"wl_shm", 3, ""},
        {"xdg_popup", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(protocolErrorName(c.interface, c.code), c.expected) << c.interface << " " << c.code;
}

TEST(WaylandReasons, ProtocolErrorMessageFromTheLogLine) {
    struct Case {
        std::string line, expected;
    };
    const std::vector<Case> cases{
        {"xdg_surface@12: error 3: buffer committed before configure", "buffer committed before configure"},
        {"wl_display@1: error 1: invalid arguments for wl_surface@3.attach",
         "invalid arguments for wl_surface@3.attach"},
        {"<unknown interface>@0: error 0: gone", "gone"},
        {"wl_display@1: error 2: ", ""},
        {"error: XDG_RUNTIME_DIR not set in the environment.", ""},
        {"Error sending request: Broken pipe", ""},
        {"wl_shm@4: error x: not a code", ""},
        {"wl_shm@4: error : no code", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(protocolErrorMessage(c.line), c.expected) << c.line;
}

TEST(WaylandReasons, LogTextBecomesOneLine) {
    struct Case {
        std::string text, expected;
    };
    // A line end inside the text becomes "; ", while those at the end are dropped however many
    // there are, carriage return included. Text of line ends alone gives an empty line.
    const std::vector<Case> cases{
        {"plain\n", "plain"},
        {"no line end", "no line end"},
        {"two\nlines\n", "two; lines"},
        {"ends twice\r\n\n", "ends twice"},
        {"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(oneLogLine(c.text), c.expected) << c.text;
}

}  // namespace
