// The test's own small compositor: just enough of wl_compositor, wl_shm, xdg_wm_base, wl_output,
// wl_seat, wp_fractional_scale_manager_v1 and wp_viewporter for the Wayland back end to open
// windows, take input, draw at a preferred scale and follow the outputs its surface is on.
#include "support/fake_compositor.h"

#include "fractional-scale-v1-server-protocol.h"
#include "viewporter-server-protocol.h"
#include "xdg-shell-server-protocol.h"

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

// A generic lambda without captures converts to a pointer to any function returning void, so this
// one fits request slots whatever their parameters.
constexpr auto ignore = [](auto...) {};
// Destroying the resource also runs the callback given to make(), which is where pointers kept to
// it are cleared.
void destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// Valid only for resources whose user data is the compositor. Buffers, seats, pointers and added
// outputs carry other types, and regions, keyboards and frame callbacks carry null.
FakeCompositor* fakeOf(wl_resource* resource) {
    return static_cast<FakeCompositor*>(wl_resource_get_user_data(resource));
}

// The gone callback runs when the client destroys the object and also when its connection ends, so
// whatever remembers a resource must be cleared there and not in the destroy request.
wl_resource* make(wl_client* client, const wl_interface* interface, int version, uint32_t id,
                  const void* implementation, void* data, wl_resource_destroy_func_t gone = nullptr) {
    wl_resource* resource = wl_resource_create(client, interface, version, id);
    if (!resource) throw std::bad_alloc();
    wl_resource_set_implementation(resource, implementation, data, gone);
    return resource;
}

// --- Surfaces and buffers ---

const struct wl_buffer_interface kBuffer { .destroy = destroy };

// A buffer's size, kept as its user data.
struct BufferSize {
    // The destroy callback of a buffer gets nothing but the resource, so the way back to the
    // compositor is kept here.
    FakeCompositor* fake = nullptr;
    int width = 0, height = 0;
};
const struct wl_region_interface kRegion { .destroy = destroy, .add = ignore, .subtract = ignore };

// Answers at once, without waiting for a commit, so a client that paces its drawing by frame
// callbacks is never held up. The callback object is finished after its one event and is destroyed
// right away.
void frame(wl_client* client, wl_resource*, uint32_t id) {
    wl_resource* callback = make(client, &wl_callback_interface, 1, id, nullptr, nullptr);
    wl_callback_send_done(callback, 0);
    wl_resource_destroy(callback);
}

// Only the first surface's state is followed: the main window's.
bool first(wl_resource* surface) { return fakeOf(surface)->firstSurface_ == surface; }

// Attach, scale and viewport destination are only noted as pending, and commit copies them into
// shown_. A test therefore sees what a real compositor would show, not requests still on their
// way.
const struct wl_surface_interface kSurface {
    .destroy = destroy,
    .attach =
        [](wl_client*, wl_resource* surface, wl_resource* buffer, int32_t, int32_t) {
            if (first(surface)) fakeOf(surface)->attached_ = buffer;
        },
    .damage = ignore, .frame = frame, .set_opaque_region = ignore, .set_input_region = ignore,
    .commit =
        [](wl_client*, wl_resource* surface) {
            if (!first(surface)) return;
            FakeCompositor* fake = fakeOf(surface);
            FakeCompositor::Shown& shown = fake->shown_;
            // Without an attached buffer the last size stays in shown_, while scale, destination
            // and the count are still updated. The attached buffer is kept after a commit, so a
            // later commit without a new one reads the same size again.
            if (fake->attached_) {
                auto* size = static_cast<BufferSize*>(wl_resource_get_user_data(fake->attached_));
                shown.bufferWidth = size->width;
                shown.bufferHeight = size->height;
            }
            shown.bufferScale = fake->pendingScale_;
            shown.destinationWidth = fake->pendingDestination_[0];
            shown.destinationHeight = fake->pendingDestination_[1];
            ++shown.commits;
        },
    .set_buffer_transform = ignore,
    .set_buffer_scale =
        [](wl_client*, wl_resource* surface, int32_t scale) {
            if (first(surface)) fakeOf(surface)->pendingScale_ = scale;
        },
    .damage_buffer = ignore, .offset = ignore
};

// Clearing the pointer lets the next surface created take the place of the first.
void surfaceGone(wl_resource* resource) {
    FakeCompositor* fake = fakeOf(resource);
    if (fake->firstSurface_ == resource) fake->firstSurface_ = nullptr;
}

const struct wl_compositor_interface kCompositor {
    .create_surface =
        [](wl_client* client, wl_resource* resource, uint32_t id) {
            FakeCompositor* fake = fakeOf(resource);
            // The surface takes the version its client bound the compositor with, as objects made
            // through a global do in Wayland.
            wl_resource* surface = make(client, &wl_surface_interface, wl_resource_get_version(resource), id,
                                        &kSurface, fake, surfaceGone);
            if (!fake->firstSurface_) fake->firstSurface_ = surface;
        },
    .create_region = [](wl_client* client, wl_resource*, uint32_t id) {
        make(client, &wl_region_interface, 1, id, &kRegion, nullptr);
    }
};

const struct wl_shm_pool_interface kPool {
    .create_buffer =
        [](wl_client* client, wl_resource* pool, uint32_t id, int32_t, int32_t width, int32_t height, int32_t,
           uint32_t) {
            ++fakeOf(pool)->buffersMade_;
            // The resource owns this BufferSize, and the callback below deletes it.
            make(client, &wl_buffer_interface, 1, id, &kBuffer, new BufferSize{fakeOf(pool), width, height},
                 [](wl_resource* r) {
                     auto* size = static_cast<BufferSize*>(wl_resource_get_user_data(r));
                     // A commit reads the size through attached_, so the pointer has to go before
                     // the size is deleted.
                     if (size->fake->attached_ == r) size->fake->attached_ = nullptr;
                     delete size;
                 });
        },
    .destroy = destroy, .resize = ignore
};

// A descriptor received over the socket belongs to the receiver; left open, one would leak for
// each pool.
const struct wl_shm_interface kShm {
    .create_pool = [](wl_client* client, wl_resource* resource, uint32_t id, int32_t fd, int32_t) {
        close(fd);  // nobody here reads the pixels
        make(client, &wl_shm_pool_interface, 1, id, &kPool, fakeOf(resource));
    }
};

// --- xdg-shell: every toplevel is configured as soon as it is made ---

const struct xdg_toplevel_interface kToplevel {
    .destroy = destroy, .set_parent = ignore, .set_title = ignore, .set_app_id = ignore,
    .show_window_menu = ignore, .move = ignore, .resize = ignore,
    .set_max_size =
        [](wl_client*, wl_resource* toplevel, int32_t width, int32_t height) {
            FakeCompositor* fake = fakeOf(toplevel);
            // Other toplevels may set limits too, but shown_ speaks for the main window alone. The
            // limits are stored at the request, without waiting for a commit.
            if (fake->firstToplevel_ != toplevel) return;
            fake->shown_.maxWidth = width;
            fake->shown_.maxHeight = height;
        },
    .set_min_size =
        [](wl_client*, wl_resource* toplevel, int32_t width, int32_t height) {
            FakeCompositor* fake = fakeOf(toplevel);
            if (fake->firstToplevel_ != toplevel) return;
            fake->shown_.minWidth = width;
            fake->shown_.minHeight = height;
        },
    .set_maximized = ignore, .unset_maximized = ignore, .set_fullscreen = ignore, .unset_fullscreen = ignore,
    .set_minimized = ignore
};

void shellGone(wl_resource* resource) {
    FakeCompositor* fake = fakeOf(resource);
    if (fake->firstShell_ == resource) fake->firstShell_ = nullptr;
}

const struct xdg_surface_interface kShell {
    .destroy = destroy,
    .get_toplevel =
        [](wl_client* client, wl_resource* resource, uint32_t id) {
            FakeCompositor* fake = fakeOf(resource);
            wl_resource* toplevel =
                make(client, &xdg_toplevel_interface, 1, id, &kToplevel, fake, [](wl_resource* r) {
                    if (fakeOf(r)->firstToplevel_ == r) fakeOf(r)->firstToplevel_ = nullptr;
                });
            // Both conditions are needed: a toplevel made on a second shell surface must not count
            // as the main window's, even while the first has none.
            if (!fake->firstToplevel_ && resource == fake->firstShell_) fake->firstToplevel_ = toplevel;
            wl_array states;
            wl_array_init(&states);
            // A size of 0 by 0 leaves the choice to the client, and the empty array says that no
            // state such as maximized applies.
            xdg_toplevel_send_configure(toplevel, 0, 0, &states);
            wl_array_release(&states);
            // The xdg_surface event closes the group of configure events, so it must come after
            // the toplevel's own.
            xdg_surface_send_configure(resource, fake->serial_++);
        },
    .get_popup = ignore, .set_window_geometry = ignore, .ack_configure = ignore
};

const struct xdg_wm_base_interface kWmBase {
    .destroy = destroy, .create_positioner = ignore,
    .get_xdg_surface =
        [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource*) {
            FakeCompositor* fake = fakeOf(resource);
            wl_resource* shell = make(client, &xdg_surface_interface, 1, id, &kShell, fake, shellGone);
            // The surface passed in is not looked at: the first shell surface made counts as the
            // main window's.
            if (!fake->firstShell_) fake->firstShell_ = shell;
        },
    .pong = ignore
};

// --- Fractional scales and viewports, followed for the first surface ---

const struct wp_fractional_scale_v1_interface kFractionalScale { .destroy = destroy };

// The manager remembers the scale object of the first surface so that prefer() can reach it later.
const struct wp_fractional_scale_manager_v1_interface kFractionalScales {
    .destroy = destroy,
    .get_fractional_scale = [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surface) {
        FakeCompositor* fake = fakeOf(resource);
        wl_resource* scale = make(client, &wp_fractional_scale_v1_interface, 1, id, &kFractionalScale, fake,
                                  [](wl_resource* r) {
                                      if (fakeOf(r)->firstFractional_ == r)
                                          fakeOf(r)->firstFractional_ = nullptr;
                                  });
        if (surface == fake->firstSurface_) fake->firstFractional_ = scale;
        // Zero means that nothing is sent unasked. The event goes to each new scale object, not
        // just the first surface's, and counts in 120ths, so 180 asks for a scale of 1.5.
        if (fake->preferAtOnce_) wp_fractional_scale_v1_send_preferred_scale(scale, fake->preferAtOnce_);
    }
};

const struct wp_viewport_interface kViewport {
    .destroy = destroy, .set_source = ignore,
    .set_destination = [](wl_client*, wl_resource* viewport, int32_t width, int32_t height) {
        FakeCompositor* fake = fakeOf(viewport);
        if (fake->firstViewport_ != viewport) return;
        // A client passes -1 to unset the destination; shown_ reports that as 0. The values wait
        // here for the next commit of the surface.
        fake->pendingDestination_[0] = width < 0 ? 0 : width;
        fake->pendingDestination_[1] = height < 0 ? 0 : height;
    }
};

const struct wp_viewporter_interface kViewporter {
    .destroy = destroy,
    .get_viewport = [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surface) {
        FakeCompositor* fake = fakeOf(resource);
        wl_resource* viewport =
            make(client, &wp_viewport_interface, 1, id, &kViewport, fake, [](wl_resource* r) {
                if (fakeOf(r)->firstViewport_ == r) fakeOf(r)->firstViewport_ = nullptr;
            });
        // Tied to the first surface, so the viewport of another window cannot change the
        // destination reported.
        if (surface == fake->firstSurface_) fake->firstViewport_ = viewport;
    }
};

void bindFractionalScales(wl_client* client, void* data, uint32_t version, uint32_t id) {
    make(client, &wp_fractional_scale_manager_v1_interface, static_cast<int>(version), id, &kFractionalScales,
         data);
}
void bindViewporter(wl_client* client, void* data, uint32_t version, uint32_t id) {
    make(client, &wp_viewporter_interface, static_cast<int>(version), id, &kViewporter, data);
}

// --- Seats ---

using Seat = FakeCompositor::Seat;
// Seats and their pointers carry the Seat as user data, so fakeOf() must not be used on them.
Seat* seatOf(wl_resource* resource) { return static_cast<Seat*>(wl_resource_get_user_data(resource)); }

void forget(std::vector<wl_resource*>& list, wl_resource* resource) { std::erase(list, resource); }

const struct wl_pointer_interface kPointer { .set_cursor = ignore, .release = destroy };
const struct wl_keyboard_interface kKeyboard { .release = destroy };

// Pointers are remembered because enter() and button() send to them. Keyboards get no events here,
// so they need neither a list nor user data.
const struct wl_seat_interface kSeat {
    .get_pointer =
        [](wl_client* client, wl_resource* resource, uint32_t id) {
            Seat* seat = seatOf(resource);
            seat->pointers.push_back(make(client, &wl_pointer_interface, wl_resource_get_version(resource),
                                          id, &kPointer, seat,
                                          [](wl_resource* r) { forget(seatOf(r)->pointers, r); }));
        },
    .get_keyboard =
        [](wl_client* client, wl_resource* resource, uint32_t id) {
            make(client, &wl_keyboard_interface, wl_resource_get_version(resource), id, &kKeyboard, nullptr);
        },
    .get_touch = ignore, .release = destroy
};

void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* seat = static_cast<Seat*>(data);
    wl_resource* resource = make(client, &wl_seat_interface, static_cast<int>(version), id, &kSeat, seat,
                                 [](wl_resource* r) { forget(seatOf(r)->seats, r); });
    // Remembered so that a change of capabilities reaches objects bound earlier and
    // seatObjectsOf() can count them.
    seat->seats.push_back(resource);
    wl_seat_send_capabilities(resource, seat->capabilities);
    // The name event came with version 2, and a client bound to an older version must not be sent
    // it.
    if (version >= 2) wl_seat_send_name(resource, ("seat" + std::to_string(seat->number)).c_str());
}

// From version 5 on, a client may hold pointer events back until a frame event ends the group;
// older pointers do not know that event.
void frameOf(wl_resource* pointer) {
    if (wl_resource_get_version(pointer) >= 5) wl_pointer_send_frame(pointer);
}

// --- Globals ---

void bindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
    make(client, &wl_compositor_interface, static_cast<int>(version), id, &kCompositor, data);
}
void bindShm(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* shm = make(client, &wl_shm_interface, static_cast<int>(version), id, &kShm, data);
    wl_shm_send_format(shm, WL_SHM_FORMAT_XRGB8888);
    wl_shm_send_format(shm, WL_SHM_FORMAT_ARGB8888);
}
void bindWmBase(wl_client* client, void* data, uint32_t version, uint32_t id) {
    make(client, &xdg_wm_base_interface, static_cast<int>(version), id, &kWmBase, data);
}
const struct wl_output_interface kOutput { .release = destroy };
// This output is there from the start and the compositor keeps no list of its objects, so
// surfaceOnOutput() cannot name it. The mode's 60000 is in millihertz, that is 60 Hz.
void bindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* output = make(client, &wl_output_interface, static_cast<int>(version), id, &kOutput, data);
    wl_output_send_geometry(output, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "fake",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, 1024, 768, 60000);
    if (version >= 2) wl_output_send_scale(output, 1);
    if (version >= 2) wl_output_send_done(output);
}

// The outputs the test adds: each with its scale, and its objects known so that the surface
// can enter and leave them.
void outputGone(wl_resource* resource) {
    auto* output = static_cast<FakeCompositor::Output*>(wl_resource_get_user_data(resource));
    std::erase(output->resources, resource);
}
void bindAddedOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* output = static_cast<FakeCompositor::Output*>(data);
    wl_resource* resource =
        make(client, &wl_output_interface, static_cast<int>(version), id, &kOutput, output, outputGone);
    output->resources.push_back(resource);
    // Placed at x 1024, just right of the first output, which is 1024 wide. The done event after
    // the scale tells the client that the description is complete.
    wl_output_send_geometry(resource, 1024, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "added",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, 2048, 1536, 60000);
    wl_output_send_scale(resource, output->scale);
    wl_output_send_done(resource);
}

}  // namespace

// All globals are made before the thread starts, so no lock is needed here. With shell false the
// client finds no xdg_wm_base, and with fractional false neither fractional scales nor viewports.
FakeCompositor::FakeCompositor(bool shell, bool fractional) {
    char folder[] = "/tmp/pellmark-compositor-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("no runtime folder");
    runtime_ = folder;
    // Must come before the socket is added, since libwayland creates it in this folder. A client
    // in the same process later finds it through this variable and WAYLAND_DISPLAY.
    setenv("XDG_RUNTIME_DIR", folder, 1);
    // A client that breaks the protocol is what some tests want; the server need not say so.
    wl_log_set_handler_server([](const char*, va_list) {});
    display_ = wl_display_create();
    const char* socket = display_ ? wl_display_add_socket_auto(display_) : nullptr;
    if (!socket || pipe(wake_) != 0) throw std::runtime_error("no compositor socket");
    setenv("WAYLAND_DISPLAY", socket, 1);
    wl_global_create(display_, &wl_compositor_interface, 4, this, bindCompositor);
    wl_global_create(display_, &wl_shm_interface, 1, this, bindShm);
    if (shell) wl_global_create(display_, &xdg_wm_base_interface, 1, this, bindWmBase);
    wl_global_create(display_, &wl_output_interface, 2, this, bindOutput);
    if (fractional) {
        wl_global_create(display_, &wp_fractional_scale_manager_v1_interface, 1, this, bindFractionalScales);
        wl_global_create(display_, &wp_viewporter_interface, 1, this, bindViewporter);
    }
    // The other end of this pipe is written to by run() and the destructor, to end a dispatch that
    // is waiting for clients.
    wakeSource_ = wl_event_loop_add_fd(
        wl_display_get_event_loop(display_), wake_[0], WL_EVENT_READABLE,
        [](int fd, uint32_t, void*) {
            char bytes[64];
            // The byte has to be read, or the descriptor would stay readable and each later
            // dispatch would return at once.
            [[maybe_unused]] ssize_t got = read(fd, bytes, sizeof bytes);
            return 0;
        },
        nullptr);
    // Comes last, because from here on the display and the state the handlers change belong to the
    // loop's thread.
    thread_ = std::thread([this] { loop(); });
}

// The loop may be waiting in either of two places, so it gets two wakes: the condition variable
// for a paused loop, the pipe for one in dispatch. After the join this thread alone touches the
// display.
FakeCompositor::~FakeCompositor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    [[maybe_unused]] ssize_t sent = write(wake_[1], "x", 1);
    thread_.join();
    wl_event_source_remove(wakeSource_);
    // Ending the clients runs the callbacks of their resources, which still use the seats, the
    // outputs and the display; members outlive the destructor's body, and the display goes next.
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
    close(wake_[0]);
    close(wake_[1]);
    std::error_code ignored;
    // The overload with an error code is used so that a folder that cannot be removed does not
    // throw out of the destructor.
    std::filesystem::remove_all(runtime_, ignored);
}

// Each round runs the waiting tasks first and serves clients only when there were none. While
// paused, it sleeps until a task or the end comes, so tests can still look at the state while
// client requests lie unread.
void FakeCompositor::loop() {
    wl_event_loop* events = wl_display_get_event_loop(display_);
    for (;;) {
        std::vector<std::function<void()>> tasks;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !paused_ || !tasks_.empty(); });
            if (stopping_) return;
            // Taken out under the lock and run without it, since the tasks lock the mutex
            // themselves.
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) task();
        wl_display_flush_clients(display_);
        // Goes back to the wait instead of serving clients, so that a pause asked for by one of
        // these tasks holds before another request is read.
        if (!tasks.empty()) continue;
        // Waits 20 ms at most, and less when a client or the wake pipe has something to read.
        wl_event_loop_dispatch(events, 20);
        wl_display_flush_clients(display_);
    }
}

// Runs the task on the loop's thread and returns when it is done, which is why the methods below
// can use the compositor's state without locks and fill local variables by reference. It must not
// be called from within a task, as the loop would then wait for itself.
void FakeCompositor::run(const std::function<void()>& task) {
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back([&] {
            task();
            // Locked only after the task has run, so that a task such as the one in pause() can
            // take the mutex itself.
            std::lock_guard finished(mutex_);
            done = true;
            changed_.notify_all();
        });
    }
    changed_.notify_all();
    // Without this byte the task would still run, but only once the current dispatch ends, up to
    // 20 ms later.
    [[maybe_unused]] ssize_t sent = write(wake_[1], "x", 1);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done; });
}

int FakeCompositor::addSeat(uint32_t capabilities) {
    int number = 0;
    run([&] {
        auto seat = std::make_unique<Seat>();
        seat->number = number = static_cast<int>(seats_.size());
        seat->capabilities = capabilities;
        // The global keeps a raw pointer to the Seat. It stays valid while the vector grows
        // because the vector holds owning pointers, and seats are not erased, so a number keeps
        // meaning the same seat.
        seat->global = wl_global_create(display_, &wl_seat_interface, 5, seat.get(), bindSeat);
        seats_.push_back(std::move(seat));
    });
    return number;
}

int FakeCompositor::addOutput(int scale) {
    int number = 0;
    run([&] {
        auto output = std::make_unique<Output>();
        output->scale = scale;
        number = static_cast<int>(outputs_.size());
        // As with seats, the global holds the address of the Output, which the owning pointer in
        // the list keeps in place.
        wl_global_create(display_, &wl_output_interface, 2, output.get(), bindAddedOutput);
        outputs_.push_back(std::move(output));
    });
    return number;
}

void FakeCompositor::surfaceOnOutput(int number, bool entered) {
    run([&] {
        if (!firstSurface_) return;
        for (wl_resource* output : outputs_.at(static_cast<size_t>(number))->resources) {
            // An event may only name objects of the client it goes to, so outputs bound by another
            // client are skipped. If this client has not bound the output, nothing is sent.
            if (wl_resource_get_client(output) != wl_resource_get_client(firstSurface_)) continue;
            if (entered)
                wl_surface_send_enter(firstSurface_, output);
            else
                wl_surface_send_leave(firstSurface_, output);
        }
    });
}

// Only the global goes. The Seat and the objects clients bound remain, so a test can use
// pointersOf() and seatObjectsOf() to see whether the client lets go of them.
void FakeCompositor::removeSeat(int number) {
    run([&] {
        Seat& seat = *seats_.at(static_cast<size_t>(number));
        wl_global_destroy(seat.global);
        seat.global = nullptr;
    });
}

void FakeCompositor::setCapabilities(int number, uint32_t capabilities) {
    run([&] {
        Seat& seat = *seats_.at(static_cast<size_t>(number));
        // Stored as well as sent, so that a client binding the seat later is told the new value.
        seat.capabilities = capabilities;
        for (wl_resource* resource : seat.seats) wl_seat_send_capabilities(resource, capabilities);
    });
}

// The count falls again when the client releases a pointer or disconnects, as the resource's
// callback takes it off the list.
int FakeCompositor::pointersOf(int number) {
    int count = 0;
    run([&] { count = static_cast<int>(seats_.at(static_cast<size_t>(number))->pointers.size()); });
    return count;
}

int FakeCompositor::seatObjectsOf(int number) {
    int count = 0;
    run([&] { count = static_cast<int>(seats_.at(static_cast<size_t>(number))->seats.size()); });
    return count;
}

// The event names the main surface, so one must exist by then. Each pointer object gets its own
// serial, and x and y are whole surface units turned into Wayland's fixed-point numbers.
void FakeCompositor::enter(int number, int x, int y) {
    run([&] {
        for (wl_resource* pointer : seats_.at(static_cast<size_t>(number))->pointers) {
            wl_pointer_send_enter(pointer, serial_++, firstSurface_, wl_fixed_from_int(x),
                                  wl_fixed_from_int(y));
            frameOf(pointer);
        }
    });
}

void FakeCompositor::button(int number, bool pressed) {
    run([&] {
        for (wl_resource* pointer : seats_.at(static_cast<size_t>(number))->pointers) {
            wl_pointer_send_button(
                pointer, serial_++, 0, BTN_LEFT,
                pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
            frameOf(pointer);
        }
    });
}

void FakeCompositor::postErrorOnShell(uint32_t code, const std::string& message) {
    // A protocol error is fatal to the client's connection. The message goes through "%s" so that
    // a percent sign in it is not read as a format, and a shell surface must exist to post it on.
    run([&] { wl_resource_post_error(firstShell_, code, "%s", message.c_str()); });
}

// Done as a task, so on return the loop is between two dispatches and goes to its wait without
// reading another request.
void FakeCompositor::pause() {
    run([this] {
        std::lock_guard lock(mutex_);
        paused_ = true;
    });
}

// Sets the flag directly and needs no task: the notify is enough to wake the loop from its wait.
void FakeCompositor::resume() {
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    changed_.notify_all();
}

FakeCompositor::Shown FakeCompositor::shown() {
    Shown now;
    // Copied on the loop's thread, so the result never mixes the values of two commits.
    run([&] { now = shown_; });
    return now;
}

bool FakeCompositor::hasFractionalScale() {
    bool has = false;
    run([&] { has = firstFractional_ != nullptr; });
    return has;
}

// Takes 120ths, as the protocol does: 150 stands for 1.25. Without a scale object for the main
// surface nothing is sent.
void FakeCompositor::prefer(uint32_t scale) {
    run([&] {
        if (firstFractional_) wp_fractional_scale_v1_send_preferred_scale(firstFractional_, scale);
    });
}

// Affects only scale objects made from now on; prefer() is for the one that already exists.
void FakeCompositor::preferAtOnce(uint32_t scale) {
    run([&] { preferAtOnce_ = scale; });
}

// Counts the buffers ever made by all clients and does not fall when one is destroyed, so a test
// can compare two readings to see whether drawing made new ones.
int FakeCompositor::buffersMade() {
    int count = 0;
    run([&] { count = buffersMade_; });
    return count;
}
