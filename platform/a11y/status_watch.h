// The session's accessibility setting, read and followed over the session bus without libdbus:
// a few messages in D-Bus's wire format on the bus socket, so that a program whose session has
// accessibility off loads no bus library at all.
#pragma once

#include "platform/a11y/unix_address.h"
#include "platform/toolkit/wait_source.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class StatusWatch : public WaitSource {
public:
    using Clock = std::chrono::steady_clock;
    // How long the bus may take from the connection to the setting's first answer; past it the
    // watch gives up and accessibility stays off for the run.
    static constexpr std::chrono::milliseconds kStartLimit{5000};

    // Starts connecting to the session bus at the address (unix:path= or unix:abstract=) without
    // waiting: the connection, authentication and the first answer all go through the one wait.
    // It then asks for org.a11y.Status.IsEnabled without starting the bus launcher, and follows
    // its changes; each answer and change goes to `changed`. Null when the address names no
    // socket to try.
    static std::unique_ptr<StatusWatch> connect(const std::string& address,
                                                std::function<void(bool)> changed);
    ~StatusWatch() override;

    // Asks the bus launcher for the accessibility bus's address; `answered` hears it once (an
    // empty address when there is none to be had).
    void askAddress(std::function<void(const std::string&)> answered);
    // The connection ended or gave up; nothing more will be heard.
    bool lost() const { return fd == -1; }

    bool prepare(std::vector<pollfd>& fds) override;
    void ready(std::span<const pollfd> fds) override;
    int sleepLimit() override;

private:
    enum class Stage { Connecting, Authenticating, Running };
    using Target = UnixSocket;

    StatusWatch(std::vector<Target> targets, std::function<void(bool)> changed);
    void tryNext();
    void connected();
    void send(const std::vector<uint8_t>& bytes);
    void flush();
    void readAll();
    void handle(const uint8_t* message, size_t length);
    void askSetting();
    void giveUp();
    void closeConnection();
    uint32_t serial() { return nextSerial++; }

    std::vector<Target> targets;
    size_t nextTarget = 0;
    int fd = -1;  // -2: between two tries of a socket whose listen queue was full
    Stage stage = Stage::Connecting;
    Clock::time_point deadline;   // until the first answer; none after it
    Clock::time_point retryAt{};  // a full listen queue: the same socket again then
    bool answered = false;        // the setting's first answer (or the bus's word that none is) came
    std::function<void(bool)> changed;
    std::function<void(const std::string&)> addressAnswered;
    std::string owner;  // the unique name of org.a11y.Bus's owner, the only one heard on the setting
    uint32_t nextSerial = 1;
    uint32_t getSerial = 0;
    uint32_t addressSerial = 0;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    std::string authLine;
};
