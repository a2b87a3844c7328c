// The local sockets a D-Bus address list names (unix:path= and unix:abstract=), in order, for
// connecting to them without a library.
#pragma once

#include <sys/socket.h>

#include <string>
#include <vector>

struct UnixSocket {
    sockaddr_storage address;
    socklen_t size;
};

std::vector<UnixSocket> unixSockets(const std::string& addresses);

// Whether the first of them takes a connection now: false when its listen queue is full or it
// refuses; true when the list names no local socket. The connection made to find out is closed
// again at once.
bool acceptsConnections(const std::string& addresses);
