/* The least any X client needs: one window through bare Xlib, mapped, then waiting for events. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <unistd.h>

/* Sets up one window, then sleeps in XNextEvent and drops what arrives until the close request
   ends the loop. */
int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "floor_xlib: cannot open the display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 560, 450, 0,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, "floor-xlib");
    /* Xlib reads format 32 property data as an array of longs, even where long has 64 bits, so a
       pid_t or uint32_t would be too narrow here. */
    unsigned long pid = (unsigned long)getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, (unsigned char*)&pid, 1);
    Atom closeRequest = XInternAtom(display, "WM_DELETE_WINDOW", False);
    /* Without this a window manager has no close message to send, and the loop would never reach
       its break. */
    XSetWMProtocols(display, window, &closeRequest, 1);
    /* Selected before mapping so the first Expose is not missed; ClientMessage arrives without any
       mask. */
    XSelectInput(display, window, ExposureMask | ButtonPressMask | KeyPressMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == closeRequest) break;
    }
    XCloseDisplay(display);
    return 0;
}
