// The page build's file reading: the files packed into the program, read in place.
#include "platform/system/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// Opening only looks the entry up and returns a cursor on it; bytes are copied when read moves the
// cursor along.
FileDescriptor openRegularFile(const char* path, uint64_t* size) {
    const PackedFile* file = path ? findPackedFile(packedFiles(), path) : nullptr;
    if (!file) {
        errno = ENOENT;
        return FileDescriptor();
    }
    if (size) *size = file->bytes.size();
    return FileDescriptor(file);
}

ssize_t FileDescriptor::read(void* buffer, size_t length) {
    if (!file_) {
        errno = EBADF;
        return -1;
    }
    // at_ never passes the size, so this cannot wrap: with 30 bytes left, asking for 100 gives 30,
    // then 0.
    const size_t count = std::min(length, file_->bytes.size() - at_);
    if (count) std::memcpy(buffer, file_->bytes.data() + at_, count);
    at_ += count;
    return static_cast<ssize_t>(count);
}
