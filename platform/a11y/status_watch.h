// The session's accessibility setting, read and followed over the session bus without libdbus:
// a few messages in D-Bus's wire format on the bus socket, so that a program whose session has
// accessibility off loads no bus library at all.
#pragma once

#include "platform/toolkit/wait_source.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class StatusWatch : public WaitSource {
public:
    // Connects to the session bus at the address (unix:path= or unix:abstract=), asks for
    // org.a11y.Status.IsEnabled without starting the bus launcher, and listens for its changes;
    // each answer and change goes to `changed`. Null when the bus cannot be reached.
    static std::unique_ptr<StatusWatch> connect(const std::string& address,
                                                std::function<void(bool)> changed);
    ~StatusWatch() override;

    bool prepare(std::vector<pollfd>& fds) override;
    void ready(std::span<const pollfd> fds) override;

    // The messages it sends and the values it reads, for tests: a method call in the bus's wire
    // format, and the IsEnabled a message carries (a Get reply's or a PropertiesChanged
    // signal's), if any.
    static std::vector<uint8_t> methodCall(uint32_t serial, const char* destination, const char* path,
                                           const char* interface, const char* member,
                                           const std::vector<std::string>& stringArguments, bool autoStart);
    // The length of the first whole message in the bytes; 0 while it has not all arrived.
    static size_t messageLength(const std::vector<uint8_t>& bytes);
    // Reads one whole message: -1 when it says nothing of IsEnabled, else 0 or 1.
    static int enabledIn(const uint8_t* message, size_t length, uint32_t getSerial);

private:
    StatusWatch(int fd, std::function<void(bool)> changed);
    void send(const std::vector<uint8_t>& bytes);
    void closeConnection();

    int fd;
    std::function<void(bool)> changed;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
};
