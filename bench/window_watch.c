/* Starts a program and reports how long after its exec a top-level window of it became viewable. */
/*
 * Usage: window_watch [--name TITLE] [--log FILE] [--timeout-ms N] -- PROGRAM [ARGS...]
 *
 * An X client of its own watches the root window while the program starts. It wakes on every
 * map of a root child (substructure notify) and, whatever arrives, looks at the root's children
 * at least every millisecond (XQueryTree). A window counts once it is viewable and either
 * carries the program's process id in _NET_WM_PID or, with --name, has exactly that title
 * (_NET_WM_NAME or WM_NAME). The clock starts in the child right before execvp.
 *
 * Prints "MILLISECONDS PID WINDOW" on standard output and leaves the program running; the
 * program's own output goes to FILE (or /dev/null). Exits 1 on timeout or when the program ends
 * first, 2 on a usage or X error.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const int kPollMs = 1;

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static Atom netWmPid, netWmName, utf8String;

static int ignoreErrors(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0; /* windows come and go while we look at them */
}

static long windowPid(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = (long)*(unsigned long*)data;
    if (data) XFree(data);
    return pid;
}

static int titleIs(Display* display, Window window, const char* title) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = NULL;
    int same = 0;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8String, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        same = strlen(title) == count && memcmp(data, title, count) == 0;
    if (data) XFree(data);
    if (same) return 1;
    char* name = NULL;
    if (XFetchName(display, window, &name) && name) {
        same = strcmp(name, title) == 0;
        XFree(name);
    }
    return same;
}

static int matches(Display* display, Window window, pid_t pid, const char* title) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 0;
    if (attributes.map_state != IsViewable || attributes.override_redirect) return 0;
    if (title) return titleIs(display, window, title);
    return windowPid(display, window) == (long)pid;
}

static Window scan(Display* display, Window root, pid_t pid, const char* title) {
    Window rootReturn, parent, *children = NULL;
    unsigned int count = 0;
    Window found = None;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return None;
    for (unsigned int i = count; i-- > 0 && found == None;) /* topmost first */
        if (matches(display, children[i], pid, title)) found = children[i];
    if (children) XFree(children);
    return found;
}

static void usage(void) {
    fprintf(stderr,
            "usage: window_watch [--name TITLE] [--log FILE] [--timeout-ms N] -- PROGRAM [ARGS...]\n");
    exit(2);
}

int main(int argc, char** argv) {
    const char* title = NULL;
    const char* log = "/dev/null";
    int timeoutMs = 10000;
    int i = 1;
    for (; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (i + 1 >= argc) usage();
        if (strcmp(argv[i], "--name") == 0)
            title = argv[++i];
        else if (strcmp(argv[i], "--log") == 0)
            log = argv[++i];
        else if (strcmp(argv[i], "--timeout-ms") == 0)
            timeoutMs = atoi(argv[++i]);
        else
            usage();
    }
    if (i >= argc) usage();

    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "window_watch: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    utf8String = XInternAtom(display, "UTF8_STRING", False);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    /* The child writes its clock here right before it becomes the program. */
    double* started = mmap(NULL, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (started == MAP_FAILED) return 2;
    *started = 0;
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        int out = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        close(ConnectionNumber(display));
        setpgid(0, 0); /* its own group, so the caller can end it and its helpers together */
        *started = nowMs();
        execvp(argv[i], argv + i);
        _exit(127);
    }

    const double deadline = nowMs() + timeoutMs;
    struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        Window found = None;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && found == None && matches(display, event.xmap.window, pid, title))
                found = event.xmap.window;
        }
        if (found == None) found = scan(display, root, pid, title);
        if (found != None) {
            double at = nowMs();
            printf("%.2f %ld 0x%lx\n", at - *started, (long)pid, (unsigned long)found);
            fflush(stdout);
            XCloseDisplay(display);
            return 0;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "window_watch: %s ended before showing a window\n", argv[i]);
            return 1;
        }
        if (nowMs() > deadline) {
            fprintf(stderr, "window_watch: no window of %s within %d ms\n", argv[i], timeoutMs);
            kill(-pid, SIGTERM);
            return 1;
        }
        poll(&fd, 1, kPollMs);
    }
}
