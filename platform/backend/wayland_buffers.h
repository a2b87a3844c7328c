// A window's shared-memory buffers: their memory and wl_buffer, and the bookkeeping of which one
// may be drawn into, what each lacks, and what waits for a release.
#pragma once

#include "platform/draw/rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct wl_buffer;
struct wl_buffer_listener;
struct WaylandClient;

constexpr int kBuffers = 2;  // one on the screen, one to draw into

struct Unmap {
    size_t bytes = 0;
    void operator()(uint32_t* pixels) const;
};
using Pixels = std::unique_ptr<uint32_t, Unmap>;

// One shared-memory buffer of width × height pixels (XRGB), mapped into our memory.
struct ShmBuffer {
    ShmBuffer() = default;
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer = nullptr;
    Pixels pixels;
    int width = 0;
    int height = 0;
    int slot = 0;           // its place among the window's buffers
    void* owner = nullptr;  // the window it belongs to, for the release

    uint32_t* row(int y) const { return pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Makes a buffer through a pool of its own (the buffer keeps the memory; the pool goes), its
// release heard by `listener` with the buffer as data; or null and the reason in *why.
// Throws std::bad_alloc where libwayland has no memory for the objects.
std::unique_ptr<ShmBuffer> makeShmBuffer(const WaylandClient& client, int width, int height,
                                         const wl_buffer_listener* listener, std::string* why);

// Which of a window's buffers to draw into, and what each lacks. A buffer is busy from its commit
// until its release: the compositor may read it meanwhile. Each keeps the content areas shown
// since it was last drawn into (stale) and whether our bar changed since; areas presented while
// no buffer was free are owed, and shown again once one comes back. Pure: slots, not buffers.
class BufferBook {
public:
    // A new buffer in the slot, with nothing of the window in it: all of `content` is stale.
    void added(int slot, Rect content);
    // All buffers went (a new size): the next commit shows a new buffer whole.
    void dropped();

    bool has(int slot) const { return slots_[index(slot)].present; }
    // The slot to draw into: a free one, the front one first; with a single buffer that one even
    // while the compositor holds it (no release may ever come for the buffer on the screen);
    // -1 while every buffer is the compositor's.
    int pick() const;
    // Presented while no buffer was free: the areas, or our bar (`bar`), are owed.
    void owe(std::span<const Rect> areas, bool bar);
    // What the slot lacks before the fresh areas are drawn into it.
    const std::vector<Rect>& stale(int slot) const { return slots_[index(slot)].stale; }
    bool barStale(int slot) const { return slots_[index(slot)].barStale; }
    // The slot was brought up to date, the fresh areas drawn and committed: it is the front one,
    // busy, and the other buffers lack the fresh areas.
    void committed(int slot, std::span<const Rect> fresh);
    // Our bar changed: every buffer lacks it.
    void barChanged();
    // The compositor gave the slot back. What was owed: the areas to show again, or, where none
    // were, whether the bar alone is to be drawn again.
    struct Owed {
        std::vector<Rect> areas;
        bool bar = false;
    };
    Owed released(int slot);

    int front() const { return front_; }
    bool busy(int slot) const { return slots_[index(slot)].busy; }
    // The next commit shows a buffer the compositor has not seen: all of the surface changes.
    bool whole() const { return whole_; }

private:
    struct Slot {
        bool present = false;
        bool busy = false;
        std::vector<Rect> stale;
        bool barStale = true;
    };
    static size_t index(int slot) { return static_cast<size_t>(slot); }

    std::array<Slot, kBuffers> slots_;
    int front_ = -1;  // the last one committed: up to date with everything presented
    bool whole_ = true;
    std::vector<Rect> owed_;
    bool barOwed_ = false;
};
