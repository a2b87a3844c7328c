// What the fuzz targets share: a private folder made once per process and whole-file writes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fuzz_support {

// Stops the run with a message; libFuzzer reports the abort with the input that caused it.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// A folder of this process's own under $TMPDIR (or /tmp), made on first use; the files
// written into it and the folder are removed when the process ends normally. Targets pass
// absolute paths into it, so the current folder is never changed.
class PrivateDir {
public:
    static PrivateDir& instance() {
        static PrivateDir dir;
        return dir;
    }

    const std::string& path() const { return path_; }

    // The full path of `name` inside the folder, remembered for removal.
    std::string file(const std::string& name) {
        std::string full = path_ + "/" + name;
        if (std::find(files_.begin(), files_.end(), full) == files_.end()) files_.push_back(full);
        return full;
    }

    ~PrivateDir() {
        for (const std::string& full : files_) ::unlink(full.c_str());
        ::rmdir(path_.c_str());
    }
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;

private:
    PrivateDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pellmark-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make the private temporary folder");
        path_ = pattern;
    }

    std::string path_;
    std::vector<std::string> files_;
};

// Replaces the file `name` in the private folder with exactly `size` bytes from `data`;
// returns its full path.
inline std::string writeFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = PrivateDir::instance().file(name);
    // A fresh file each time: truncating one and writing it again makes ext4 flush it to
    // disk on close, which would slow every run down to a few hundred per second.
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create the input file");
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, data + done, size - done);
        if (wrote <= 0) {
            ::close(fd);
            fail("cannot write the input file");
        }
        done += static_cast<size_t>(wrote);
    }
    ::close(fd);
    return path;
}

}  // namespace fuzz_support
