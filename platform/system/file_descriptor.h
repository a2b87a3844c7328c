// An owned file descriptor, and the opening and reading of regular files only, shared by the
// file readers. In the page build the files are those packed into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#ifdef __EMSCRIPTEN__

#include <sys/types.h>

#include "platform/system/packed_files.h"

// A packed file opened for reading: where the next read starts.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(const PackedFile* file) : file_(file) {}
    bool valid() const { return file_ != nullptr; }

    // Up to `length` bytes; 0 at the end.
    ssize_t read(void* buffer, size_t length);

private:
    const PackedFile* file_ = nullptr;
    size_t at_ = 0;
};

// The packed file that `path` names, and its size.
FileDescriptor openRegularFile(const char* path, uint64_t* size = nullptr);

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Up to `length` bytes; 0 at the end, -1 with errno on an error.
    ssize_t read(void* buffer, size_t length) { return ::read(fd_, buffer, length); }

private:
    int fd_;
};

// Opens `path` for reading if it names a regular file, and tells its size. O_NONBLOCK keeps the
// open itself from waiting for a writer when the path names a FIFO, which is then refused.
inline FileDescriptor openRegularFile(const char* path, uint64_t* size = nullptr) {
    FileDescriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) return file;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return FileDescriptor();
    if (size) *size = static_cast<uint64_t>(info.st_size);
    return file;
}

#endif
