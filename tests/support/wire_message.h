// A D-Bus message written byte by byte as a bus would send it, in either byte order, for the
// tests of the setting's hand-written reader and of the watch that uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wire_test {

// Writes a message as a bus would send it, in the given byte order.
class Message {
public:
    Message(bool little, uint8_t type, uint32_t serial) : little_(little) {
        byte(little ? 'l' : 'B');
        byte(type);
        byte(0);
        byte(1);
        u32(0);
        u32(serial);
        u32(0);
    }
    Message& field(uint8_t code, char type, const std::string& value) {
        align(8);
        byte(code);
        signature(std::string(1, type));
        if (type == 'u')
            u32(static_cast<uint32_t>(std::stoul(value)));
        else if (type == 'g')
            signature(value);
        else
            string(value);
        return *this;
    }
    // Ends the header; what follows is the body.
    Message& body() {
        put(12, static_cast<uint32_t>(bytes_.size() - 16));
        align(8);
        bodyStart_ = bytes_.size();
        return *this;
    }
    Message& string(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
        return *this;
    }
    Message& signature(const std::string& s) {
        byte(static_cast<uint8_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
        return *this;
    }
    Message& u32(uint32_t v) {
        align(4);
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * (little_ ? i : 3 - i))));
        return *this;
    }
    Message& align(size_t n) {
        while (bytes_.size() % n) bytes_.push_back(0);
        return *this;
    }
    size_t size() const { return bytes_.size(); }
    void put(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * (little_ ? i : 3 - i)));
    }
    std::vector<uint8_t> done() {
        put(4, static_cast<uint32_t>(bytes_.size() - bodyStart_));
        return bytes_;
    }

private:
    void byte(uint8_t v) { bytes_.push_back(v); }
    bool little_;
    std::vector<uint8_t> bytes_;
    size_t bodyStart_ = 0;
};

}  // namespace wire_test
