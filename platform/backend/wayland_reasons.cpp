// Turns a lost Wayland connection's error and libwayland's log text into single lines.
#include "platform/backend/wayland_reasons.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

// The protocol errors of the interfaces this back end uses, by their codes in the protocol files.
const std::map<std::string, std::vector<const char*>>& errorNames() {
    // The position in a list is the protocol's error code. The codes of xdg_surface start at 1, so
    // its list opens with a filler that keeps the rest in step: code 3 finds unconfigured_buffer.
    // A name inserted or left out in the middle would shift those after it.
    static const std::map<std::string, std::vector<const char*>> names{
        {"wl_display", {"invalid_object", "invalid_method", "no_memory", "implementation"}},
        {"wl_shm", {"invalid_format", "invalid_stride", "invalid_fd"}},
        {"wl_surface",
         {"invalid_scale", "invalid_transform", "invalid_size", "invalid_offset", "defunct_role_object"}},
        {"wl_pointer", {"role"}},
        {"xdg_wm_base",
         {"role", "defunct_surfaces", "not_the_topmost_popup", "invalid_popup_parent",
          "invalid_surface_state", "invalid_positioner", "unresponsive"}},
        {"xdg_surface",
         {"", "not_constructed", "already_constructed", "unconfigured_buffer", "invalid_serial",
          "invalid_size", "defunct_role_object"}},
        {"xdg_toplevel", {"invalid_resize_edge", "invalid_parent", "invalid_size"}},
        {"zxdg_toplevel_decoration_v1", {"unconfigured_buffer", "already_constructed", "orphaned"}},
    };
    return names;
}

}  // namespace

std::string protocolErrorName(const std::string& interface, uint32_t code) {
    const auto it = errorNames().find(interface);
    // An unlisted interface and a code past the end of its list both give an empty name, which
    // lostConnectionReason takes as a cue to leave out the brackets.
    if (it == errorNames().end() || code >= it->second.size()) return {};
    return it->second[code];
}

std::string lostConnectionReason(int error, const char* interface, uint32_t objectId, uint32_t code,
                                 const std::string& message) {
    if (error == 0) return {};
    // EPROTO is what libwayland sets when the compositor sent a protocol error. With code 3,
    // interface xdg_surface, object 12 and a message the result reads "the compositor raised
    // protocol error 3 on xdg_surface@12 (unconfigured_buffer): buffer before configure".
    if (error == EPROTO) {
        std::string reason = "the compositor raised protocol error " + std::to_string(code);
        // The interface may be null; a std::string must not be built from it then, and the object
        // number would mean little alone.
        if (interface) {
            reason += " on " + std::string(interface) + "@" + std::to_string(objectId);
            if (const std::string name = protocolErrorName(interface, code); !name.empty())
                reason += " (" + name + ")";
        }
        if (!message.empty()) reason += ": " + message;
        return reason;
    }
    // Writing to a closed socket gives EPIPE and reading from one can give ECONNRESET; for the
    // user both are the same event.
    if (error == EPIPE || error == ECONNRESET) return "the compositor closed the connection";
    return std::strerror(error);
}

std::string oneLogLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The breaks at the end are already gone, so the line cannot end in a stray "; ": "a\r\nb\n"
    // becomes "a; b".
    std::string line;
    for (char c : text) {
        if (c == '\n')
            line += "; ";
        else if (c != '\r')
            line += c;
    }
    return line;
}

std::string protocolErrorMessage(const std::string& logLine) {
    // libwayland writes "<interface>@<id>: error <code>: <message>".
    const size_t at = logLine.find('@');
    const size_t error = logLine.find(": error ");
    // The "@" has to come before ": error ", or the line is some other log text. In
    // "xdg_surface@12: error 3: buffer" they stand at 11 and 14, the code runs from 22 to 23 and
    // the message starts at 25.
    if (at == std::string::npos || error == std::string::npos || at > error) return {};
    size_t digits = error + 8;
    // The first ": " after the code ends it, so a message with colons of its own comes back whole.
    const size_t end = logLine.find(": ", digits);
    if (end == std::string::npos || end == digits) return {};
    for (; digits < end; ++digits)
        if (logLine[digits] < '0' || logLine[digits] > '9') return {};
    return logLine.substr(end + 2);
}
