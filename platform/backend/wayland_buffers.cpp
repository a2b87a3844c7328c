// A window's shared-memory buffers: memfd memory and wl_buffers, and which one to draw into.
#include "platform/backend/wayland_buffers.h"

#include "platform/backend/wayland_client.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Holding the descriptor in a heap int lets a unique_ptr close it on each return path of
// makeShmBuffer. The mapping stays valid after that close.
struct CloseFile {
    void operator()(int* fd) const {
        close(*fd);
        delete fd;
    }
};

}  // namespace

// munmap needs the length of the mapping, so the deleter carries it beside the pointer.
void Unmap::operator()(uint32_t* pixels) const { munmap(pixels, bytes); }

// The wl_buffer is null where makeShmBuffer gave up early. It is destroyed before the pixels are
// unmapped, since members go after this body.
ShmBuffer::~ShmBuffer() {
    if (buffer) wl_buffer_destroy(buffer);
}

std::unique_ptr<ShmBuffer> makeShmBuffer(const WaylandClient& client, int width, int height,
                                         const wl_buffer_listener* listener, std::string* why) {
    // Widening each side before multiplying keeps the product from overflowing int; 1920 × 1080
    // gives 8294400 bytes. The pool request takes a signed 32-bit size, hence the limit below.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (bytes > INT32_MAX) {
        *why = "the window is too large for a shared-memory buffer";
        return nullptr;
    }
    auto b = std::make_unique<ShmBuffer>();
    b->width = width;
    b->height = height;
    const std::unique_ptr<int, CloseFile> fd(new int(memfd_create("pellmark-window", MFD_CLOEXEC)));
    // A new memfd has length zero, so it must grow to the full size before its pages can be used.
    if (*fd < 0 || ftruncate(*fd, static_cast<off_t>(bytes)) != 0) {
        *why = std::string(*fd < 0 ? "memfd_create: " : "ftruncate: ") + std::strerror(errno);
        return nullptr;
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, *fd, 0);
    if (memory == MAP_FAILED) {
        *why = "mmap of " + std::to_string(bytes) + " bytes: " + std::strerror(errno);
        return nullptr;
    }
    b->pixels = Pixels(static_cast<uint32_t*>(memory), Unmap{bytes});
    // libwayland sends a copy of the descriptor; without room for it, it would end the
    // connection. Copies already queued go with the flush.
    wl_display_flush(client.d);
    // descriptorsFree() leaves errno as the failed probe set it, so the reason below is the real
    // one.
    if (!client.descriptorsFree(1)) {
        *why = std::string("no file descriptor is left: ") + std::strerror(errno);
        return nullptr;
    }
    // The buffer keeps the memory; the pool is needed only to make it.
    Owned<wl_shm_pool> pool(made(wl_shm_create_pool(client.shm.get(), *fd, static_cast<int32_t>(bytes))));
    b->buffer =
        made(wl_shm_pool_create_buffer(pool.get(), 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888));
    // The listener gets the raw address, which stays the same when the unique_ptr is handed to the
    // caller.
    wl_buffer_add_listener(b->buffer, listener, b.get());
    return b;
}

// Resetting the slot also clears busy and sets barStale, so the first drawing brings the bar too.
void BufferBook::added(int slot, Rect content) {
    Slot& s = slots_[index(slot)];
    s = Slot{};
    s.present = true;
    s.stale.push_back(content);
}

void BufferBook::dropped() {
    slots_ = {};
    front_ = -1;
    whole_ = true;
    owed_.clear();
    barOwed_ = false;
}

// With both slots free and front_ 1, slot 0 is chosen first and then replaced by 1; with front_ 0
// it stays. The front buffer lacks the least, so less is copied.
int BufferBook::pick() const {
    int chosen = -1;
    for (int i = 0; i < kBuffers; ++i) {
        const Slot& s = slots_[index(i)];
        if (s.present && !s.busy && (chosen < 0 || i == front_)) chosen = i;
    }
    if (chosen < 0 && slots_[0].present && !slots_[1].present) chosen = 0;
    return chosen;
}

void BufferBook::owe(std::span<const Rect> areas, bool bar) {
    for (const Rect& r : areas) addArea(owed_, r);
    barOwed_ = barOwed_ || bar;
}

// The drawn slot lacks nothing now, while the fresh areas pile up in the other present slot until
// it is drawn into itself.
void BufferBook::committed(int slot, std::span<const Rect> fresh) {
    Slot& s = slots_[index(slot)];
    s.stale.clear();
    s.barStale = false;
    for (int i = 0; i < kBuffers; ++i)
        if (i != slot && slots_[index(i)].present)
            for (const Rect& r : fresh) addArea(slots_[index(i)].stale, r);
    s.busy = true;
    front_ = slot;
    whole_ = false;
}

void BufferBook::barChanged() {
    for (Slot& s : slots_)
        if (s.present) s.barStale = true;
}

// Owed areas are handed over once: the swap leaves owed_ empty, so a second release does not show
// them again.
BufferBook::Owed BufferBook::released(int slot) {
    slots_[index(slot)].busy = false;
    Owed owed;
    if (!owed_.empty()) {
        owed.areas.swap(owed_);
        barOwed_ = false;  // the present that answers brings the bar along
    } else if (barOwed_) {
        barOwed_ = false;
        owed.bar = true;
    }
    return owed;
}
