// The SDL2 back end: the only file that speaks SDL's video and event API.
#include "platform/display.h"

#include "platform/exec.h"
#include "platform/window.h"
#include "platform/x11_errors.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

struct DisplayWindow {
    SDL_Window* sdl = nullptr;
    WindowObject* owner = nullptr;
};

namespace {

enum class State { Closed, Open, Failed };
State state = State::Closed;
bool eventsStarted = false;
constexpr Sint32 kBreakCode = 0x1000;

// The driver follows the session; SDL_VIDEODRIVER in the environment still wins.
const char* driverForSession() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && wayland && *wayland) return "wayland";
    return "x11";
}

// Sets one environment variable for the life of the object, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* before = std::getenv(name)) before_ = before;
        setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (before_)
            setenv(name_, before_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

void setHints() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driverForSession());
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A click on a window that is not active acts on the gadget under it as well as making the
    // window active; by default SDL drops such a click, so after a win had made the result
    // window active, New Game (or a cell) in the main window took two clicks.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

bool startEvents() {
    if (!eventsStarted) {
        setHints();
        // SDL's start connects to the session message bus, for input methods and the screen
        // saver; the game takes no text and inhibits nothing. Without a bus in the environment
        // libdbus forks and waits for dbus-launch (0.5 ms at best, several under load; where
        // dbus-x11 is installed it starts a bus daemon that outlives the game). An address
        // that names no bus makes SDL go without one at once.
        ScopedVariable noBus("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        eventsStarted = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    }
    return eventsStarted;
}

WindowObject* ownerOf(Uint32 windowId) {
    SDL_Window* sdl = SDL_GetWindowFromID(windowId);
    auto* display = sdl ? static_cast<DisplayWindow*>(SDL_GetWindowData(sdl, "pellmark")) : nullptr;
    return display ? display->owner : nullptr;
}

int mouseButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_RIGHT: return 3;
    default: return 0;
    }
}

// Turns one SDL event into the toolkit's own and hands it to its window.
void translate(const SDL_Event& e) {
    InputEvent event;
    Uint32 windowId = 0;
    switch (e.type) {
    case SDL_USEREVENT:
        if (e.user.code == kBreakCode) Signal(SIGBREAKF_CTRL_C);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown : InputEvent::MouseUp;
        event.x = e.button.x;
        event.y = e.button.y;
        event.button = mouseButton(e.button.button);
        windowId = e.button.windowID;
        break;
    case SDL_MOUSEMOTION:
        event.kind = InputEvent::MouseMove;
        event.x = e.motion.x;
        event.y = e.motion.y;
        windowId = e.motion.windowID;
        break;
    case SDL_KEYDOWN:
        event.kind = InputEvent::Key;
        event.key = static_cast<uint32_t>(e.key.keysym.scancode);
        windowId = e.key.windowID;
        break;
    case SDL_WINDOWEVENT:
        windowId = e.window.windowID;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            event.kind = InputEvent::CloseRequest;
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            event.kind = InputEvent::Expose;
        else
            return;
        break;
    default: return;
    }
    if (WindowObject* owner = ownerOf(windowId)) owner->deliver(event);
}

}  // namespace

bool displayStart() {
    if (state == State::Closed) {
        if (!startEvents()) {
            state = State::Failed;
            return false;
        }
        const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (driver && std::strcmp(driver, "x11") == 0) tolerateLateWakeups();
        // SDL's X11 start opens an input method for text input, which parses the locale's
        // compose table (5,700 lines for UTF-8 locales: 9 of the 11 ms the video start took).
        // The game reads keys as raw codes and takes no text, so the input method gets none.
        ScopedVariable noCompose("XCOMPOSEFILE", "/dev/null");
        state = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? State::Open : State::Failed;
    }
    return state == State::Open;
}

bool displayStarted() { return state == State::Open; }

void displayStop() {
    if (state == State::Open) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (eventsStarted) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    eventsStarted = false;
    state = State::Closed;
    SDL_Quit();
}

DisplayWindow* displayOpenWindow(const std::string& title, int width, int height,
                                 WindowObject* owner) {
    if (!displayStart()) return nullptr;
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!sdl) return nullptr;
    auto* display = new DisplayWindow{sdl, owner};
    SDL_SetWindowData(sdl, "pellmark", display);
    return display;
}

void displayCloseWindow(DisplayWindow* window) {
    if (!window) return;
    SDL_DestroyWindow(window->sdl);
    delete window;
}

void displayRaiseWindow(DisplayWindow* window) {
    if (window) SDL_RaiseWindow(window->sdl);
}

void displaySetTitle(DisplayWindow* window, const std::string& title) {
    if (window) SDL_SetWindowTitle(window->sdl, title.c_str());
}

void displayResizeWindow(DisplayWindow* window, int width, int height) {
    if (window) SDL_SetWindowSize(window->sdl, width, height);
}

void displayPresent(DisplayWindow* window, const Canvas& canvas, std::span<const Rect> areas) {
    if (!window || canvas.pixels.empty()) return;
    SDL_Surface* target = SDL_GetWindowSurface(window->sdl);
    if (!target) return;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> source(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(canvas.pixels.data()),
                                           canvas.width, canvas.height, 32, canvas.width * 4,
                                           SDL_PIXELFORMAT_ARGB8888),
        SDL_FreeSurface);
    if (!source) return;
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
    // The window can be resized from outside (by a window manager or another client), so its
    // surface may be smaller than the canvas: only what lies on it is updated, as X refuses a
    // put beyond it and Xlib then ends the program.
    const SDL_Rect surface{0, 0, target->w, target->h};
    std::vector<SDL_Rect> rects;
    rects.reserve(areas.size());
    for (const Rect& area : areas) {
        SDL_Rect r{area.x, area.y, area.w, area.h};
        SDL_Rect visible;
        if (!SDL_IntersectRect(&r, &surface, &visible)) continue;
        SDL_Rect to = visible;
        SDL_BlitSurface(source.get(), &visible, target, &to);
        rects.push_back(visible);
    }
    if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(window->sdl, rects.data(), static_cast<int>(rects.size()));
}

bool displayReadPixels(DisplayWindow* window, Canvas& out) {
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window->sdl) : nullptr;
    if (!surface) return false;
    out.resize(surface->w, surface->h, 0);
    return SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                             surface->pitch, SDL_PIXELFORMAT_ARGB8888, out.pixels.data(),
                             out.width * 4) == 0;
}

void displayWaitAndDispatch() {
    if (!startEvents()) return;
    SDL_Event event;
    if (!SDL_WaitEvent(&event)) return;
    translate(event);
    while (SDL_PollEvent(&event)) translate(event);
}

void displayPostBreak() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = kBreakCode;
    SDL_PushEvent(&event);
}

void displayShowError(const std::string& title, const std::string& message) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}
