// Words for what went wrong on a Wayland connection: why it ended, and libwayland's log as lines.
// Pure: no connection involved.
#pragma once

#include <cstdint>
#include <string>

// Why a connection ended, for the line the program prints: the protocol error the compositor
// raised (EPROTO: the interface, object and code, with the code's name where we know it and the
// compositor's own message where it sent one), else the system error `error`. Empty when `error`
// is 0.
std::string lostConnectionReason(int error, const char* interface, uint32_t objectId, uint32_t code,
                                 const std::string& message = {});
// The compositor's message in libwayland's log line of a protocol error
// ("xdg_surface@12: error 3: buffer before configure"), or empty for any other line.
std::string protocolErrorMessage(const std::string& logLine);
// The name of a protocol error code of an interface we use ("invalid_scale"), or empty.
std::string protocolErrorName(const std::string& interface, uint32_t code);
// libwayland's log text as one line: line breaks inside become "; ", those at the end go.
std::string oneLogLine(std::string text);
