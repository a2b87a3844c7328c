// A small Wayland compositor in a thread of the test, for driving the Wayland back end: windows are
// configured at once, seats and their devices come and go on the test's word, and the test can
// raise a protocol error, stop reading the socket, tell the first window a preferred scale, or
// move it onto outputs of other scales and off them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct wl_client;
struct wl_display;
struct wl_event_loop;
struct wl_event_source;
struct wl_global;
struct wl_resource;

class FakeCompositor {
public:
    // Listens on a socket of its own in a fresh runtime folder; WAYLAND_DISPLAY and
    // XDG_RUNTIME_DIR are set to it, for the back end to connect. Without `shell` it offers no
    // xdg_wm_base; with `fractional` it offers wp_fractional_scale_manager_v1 and wp_viewporter.
    explicit FakeCompositor(bool shell = true, bool fractional = false);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // Runs `task` in the compositor's thread between two dispatches and waits for it.
    void run(const std::function<void()>& task);

    // A seat (version 5) with the given capabilities; returns its number for the calls below.
    int addSeat(uint32_t capabilities);
    void removeSeat(int seat);
    void setCapabilities(int seat, uint32_t capabilities);
    // How many of the seat's pointers and seat objects the client holds (all clients).
    int pointersOf(int seat);
    int seatObjectsOf(int seat);
    // The seat's pointers enter the client's first toplevel's surface at (x, y) in surface units,
    // and press or release the left button.
    void enter(int seat, int x, int y);
    void button(int seat, bool pressed);
    // Another output (wl_output version 2) of the given whole scale; returns its number for the
    // call below. The first output, of scale 1, is always there and has no number.
    int addOutput(int scale);
    // The first window's surface enters or leaves the output, as a window moved onto it or off it.
    void surfaceOnOutput(int output, bool entered);
    // A protocol error on the first toplevel's xdg_surface.
    void postErrorOnShell(uint32_t code, const std::string& message);
    // While paused the compositor reads nothing from the socket.
    void pause();
    void resume();

    // What the first window's surface shows since its last commit: the attached buffer's size,
    // its buffer scale and its viewport's destination (0 × 0 for none), and the size limits
    // its toplevel last set.
    struct Shown {
        int bufferWidth = 0, bufferHeight = 0;
        int bufferScale = 1;
        int destinationWidth = 0, destinationHeight = 0;
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
        int commits = 0;
        bool operator==(const Shown&) const = default;
    };
    Shown shown();
    // Whether the first window's surface has a wp_fractional_scale_v1, and its preferred scale
    // sent to it (120ths).
    bool hasFractionalScale();
    void prefer(uint32_t scale);
    // A preferred scale sent to every wp_fractional_scale_v1 as soon as it is made; 0 none.
    void preferAtOnce(uint32_t scale);
    // How many wl_buffers the client made so far.
    int buffersMade();

    // Reached from the protocol handlers (the compositor's thread only).
    struct Seat {
        int number = 0;
        uint32_t capabilities = 0;
        wl_global* global = nullptr;
        std::vector<wl_resource*> seats;
        std::vector<wl_resource*> pointers;
    };
    std::vector<std::unique_ptr<Seat>> seats_;
    struct Output {
        int scale = 1;
        std::vector<wl_resource*> resources;  // the client's objects of it
    };
    std::vector<std::unique_ptr<Output>> outputs_;
    wl_resource* firstSurface_ = nullptr;
    wl_resource* firstShell_ = nullptr;
    wl_resource* firstToplevel_ = nullptr;
    wl_resource* firstFractional_ = nullptr;
    wl_resource* firstViewport_ = nullptr;
    uint32_t serial_ = 1;
    // The first surface's state: pending until its commit.
    wl_resource* attached_ = nullptr;
    int pendingScale_ = 1;
    int pendingDestination_[2] = {0, 0};
    Shown shown_;
    uint32_t preferAtOnce_ = 0;
    int buffersMade_ = 0;

private:
    void loop();

    std::string runtime_;
    wl_display* display_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::function<void()>> tasks_;
    int wake_[2] = {-1, -1};  // a byte here makes the loop look at the tasks
    wl_event_source* wakeSource_ = nullptr;
    bool stopping_ = false;
    bool paused_ = false;
};
