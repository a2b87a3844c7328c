// MIT-SHM for the X11 back end: memory attached by a memfd (MIT-SHM 1.2) or a System V segment,
// and the puts the server reads from it.
#include "platform/backend/x11_shared_image.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

uint16_t u16(int v) { return static_cast<uint16_t>(v); }
int16_t s16(int v) { return static_cast<int16_t>(v); }

// Attached memory and its segment: null where the system has no memory for it or the server
// cannot attach it (a remote display). The file descriptor goes to the server, and xcb closes it.
std::shared_ptr<SharedMemory> attachMemfd(xcb_connection_t* c, xcb_shm_seg_t segment, size_t bytes) {
    const int fd = memfd_create("pellmark-window", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* base = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                     ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
    if (base == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    std::shared_ptr<SharedMemory> memory;
    try {
        memory = std::make_shared<SharedMemory>(base, bytes, false);
    } catch (const std::bad_alloc&) {
        munmap(base, bytes);
        close(fd);
        return nullptr;
    }
    Reply<xcb_generic_error_t> error(xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 1)));
    return error ? nullptr : memory;
}

std::shared_ptr<SharedMemory> attachSystemV(xcb_connection_t* c, xcb_shm_seg_t segment, size_t bytes) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* base = shmat(id, nullptr, 0);
    std::shared_ptr<SharedMemory> memory;
    if (base != reinterpret_cast<void*>(-1)) {
        try {
            memory = std::make_shared<SharedMemory>(base, bytes, true);
        } catch (const std::bad_alloc&) {
            shmdt(base);
        }
    }
    Reply<xcb_generic_error_t> error;
    if (memory)
        error.reset(xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<uint32_t>(id), 1)));
    // Both sides hold it now: it goes with the last detach, even if we crash.
    shmctl(id, IPC_RMID, nullptr);
    return error ? nullptr : memory;
}

// The server's copy of one window's pixels, in the server's format, read by MIT-SHM puts.
}  // namespace

// PELLMARK_X11_PIXELS=memfd, sysv or putimage starts lower down, for tests and troubleshooting.
PixelPath firstPixelPath() {
    const char* wanted = std::getenv("PELLMARK_X11_PIXELS");
    const std::string_view path = wanted ? wanted : "";
    if (path == "sysv") return PixelPath::Sysv;
    if (path == "putimage") return PixelPath::PutImage;
    return PixelPath::Memfd;
}

// The connection runs over a local socket, which can carry the memfd's descriptor.
bool localSocket(xcb_connection_t* c) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

std::unique_ptr<SharedImage> SharedImage::create(xcb_connection_t* c, PixelPath path, int width, int height,
                                                 size_t stride) {
    const size_t bytes = std::max<size_t>(stride * static_cast<size_t>(height), 4);
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    std::shared_ptr<SharedMemory> memory =
        path == PixelPath::Memfd ? attachMemfd(c, segment, bytes) : attachSystemV(c, segment, bytes);
    if (!memory) return nullptr;
    auto* image = new (std::nothrow) SharedImage(c, segment, std::move(memory), width, height, stride);
    if (!image) xcb_shm_detach(c, segment);
    return std::unique_ptr<SharedImage>(image);
}

// Writes the areas of the canvas in the server's format, unless the canvas is this memory.
void SharedImage::copy(const Canvas& canvas, std::span<const Rect> areas,
                       const X11PixelConverter& converter) {
    if (isCanvasOf(canvas)) return;
    awaitServer();
    const size_t size = static_cast<size_t>(converter.format().bytesPerPixel());
    const bool same = sameAsCanvas(converter.format());
    for (const Rect& r : areas)
        for (int y = r.y; y < r.y + r.h; ++y) {
            uint8_t* out =
                memory_->bytes() + static_cast<size_t>(y) * stride_ + static_cast<size_t>(r.x) * size;
            if (same)
                std::memcpy(out, pixelAt(canvas, r.x, y), static_cast<size_t>(r.w) * 4);
            else
                converter.row(pixelAt(canvas, r.x, y), static_cast<size_t>(r.w), out);
        }
}

// Has the server put the areas on the window.
void SharedImage::put(xcb_window_t window, xcb_gcontext_t gc, uint8_t depth, std::span<const Rect> areas,
                      int dx, int dy) {
    for (const Rect& r : areas)
        xcb_shm_put_image(c_, window, gc, u16(width_), u16(height_), u16(r.x), u16(r.y), u16(r.w), u16(r.h),
                          s16(r.x + dx), s16(r.y + dy), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    // The server takes requests in order: once this one is answered, the puts have been read.
    if (reading_) xcb_discard_reply(c_, reading_->sequence);
    reading_ = xcb_get_input_focus(c_);
}

// The server may still be reading the last present: the memory is not ours until it has.
// By the next present the answer has long arrived, so this rarely waits.
void SharedImage::awaitServer() {
    if (!reading_) return;
    std::free(xcb_get_input_focus_reply(c_, *reading_, nullptr));
    reading_.reset();
}
