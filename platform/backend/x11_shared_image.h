// Pixels handed to the X server through MIT-SHM, in memory a memfd or a System V segment shares with it.
#pragma once

#include "platform/backend/x11_pixels.h"
#include "platform/draw/canvas.h"

#include <sys/mman.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// The ways pixels reach the server, fastest first; each falls to the next where it fails.
enum class PixelPath { Memfd, Sysv, PutImage };

// PELLMARK_X11_PIXELS=memfd, sysv or putimage starts lower down, for tests and troubleshooting.
PixelPath firstPixelPath();

// The connection runs over a local socket, which can carry the memfd's descriptor.
bool localSocket(xcb_connection_t* c);

// The canvas pixel at (x, y).
inline const uint32_t* pixelAt(const Canvas& canvas, int x, int y) {
    return canvas.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(canvas.width) +
           static_cast<size_t>(x);
}

// Memory mapped here that the server maps too: a memfd's pages or a System V segment.
class SharedMemory {
public:
    SharedMemory(void* base, size_t bytes, bool systemV) : base_(base), bytes_(bytes), systemV_(systemV) {}
    ~SharedMemory() {
        if (systemV_)
            shmdt(base_);
        else
            munmap(base_, bytes_);
    }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    uint8_t* bytes() const { return static_cast<uint8_t*>(base_); }

private:
    void* base_;
    size_t bytes_;
    bool systemV_;
};

// The server's copy of one window's pixels, in the server's format, read by MIT-SHM puts.
class SharedImage {
public:
    // Memory of width × height pixels, rows of `stride` bytes, attached by the way named; null
    // where the system has no memory for it or the server cannot attach it (a remote display).
    static std::unique_ptr<SharedImage> create(xcb_connection_t* c, PixelPath path, int width, int height,
                                               size_t stride);
    ~SharedImage() {
        if (reading_) xcb_discard_reply(c_, reading_->sequence);
        xcb_shm_detach(c_, segment_);
    }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    bool fits(int width, int height) const { return width == width_ && height == height_; }
    bool fits(const Canvas& canvas) const { return fits(canvas.width, canvas.height); }
    // The canvas is this memory itself: a present then copies nothing.
    bool isCanvasOf(const Canvas& canvas) const {
        return fits(canvas) && reinterpret_cast<const uint8_t*>(canvas.pixels.data()) == memory_->bytes();
    }
    // The memory, for a canvas to draw into; it stays mapped while the canvas holds it.
    std::shared_ptr<uint32_t> lend() const {
        return std::shared_ptr<uint32_t>(memory_, reinterpret_cast<uint32_t*>(memory_->bytes()));
    }

    // Writes the areas of the canvas in the server's format, unless the canvas is this memory.
    void copy(const Canvas& canvas, std::span<const Rect> areas, const X11PixelConverter& converter);
    // Has the server put the areas on the window, moved by (dx, dy) there.
    void put(xcb_window_t window, xcb_gcontext_t gc, uint8_t depth, std::span<const Rect> areas, int dx = 0,
             int dy = 0);

private:
    SharedImage(xcb_connection_t* c, xcb_shm_seg_t segment, std::shared_ptr<SharedMemory> memory, int width,
                int height, size_t stride)
        : c_(c),
          segment_(segment),
          memory_(std::move(memory)),
          width_(width),
          height_(height),
          stride_(stride) {}

    // The server may still be reading the last present: the memory is not ours until it has.
    void awaitServer();

    xcb_connection_t* c_;
    xcb_shm_seg_t segment_;
    std::shared_ptr<SharedMemory> memory_;
    int width_;
    int height_;
    size_t stride_;
    std::optional<xcb_get_input_focus_cookie_t> reading_;
};
