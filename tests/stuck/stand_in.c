/* A stand-in for the programs the tests drive, hung in the way
 * $STAND_IN_HANGS says:
 *   sleeps      asleep from the start, with no window;
 *   spins       going round in circles from the start, with no window;
 *   draws-once  opens a 500x500 window, fills it once it is shown, then
 *               stops for good (asleep), as a program whose loop hangs
 *               after its first frame.
 * Without a display it hangs in the same way, with nothing drawn. It says
 * on its output how far it got, for the tests' reports. */
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void stop_for_good(void)
{
    for (;;)
        pause();
}

static void draw_once(void)
{
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        puts("stand-in: no display; stopping");
        fflush(stdout);
        stop_for_good();
    }
    const int screen = DefaultScreen(dpy);
    const Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 500, 500, 0,
                                         BlackPixel(dpy, screen), BlackPixel(dpy, screen));
    XSelectInput(dpy, w, ExposureMask);
    XMapWindow(dpy, w);
    XEvent ev;
    do
        XNextEvent(dpy, &ev);
    while (ev.type != Expose);
    const GC gc = XCreateGC(dpy, w, 0, NULL);
    XSetForeground(dpy, gc, WhitePixel(dpy, screen));
    XFillRectangle(dpy, w, gc, 0, 0, 500, 500);
    XSync(dpy, False);
    puts("stand-in: drew once; stopping");
    fflush(stdout);
    stop_for_good();
}

int main(void)
{
    const char *way = getenv("STAND_IN_HANGS");
    way = way ? way : "";
    printf("stand-in: started, %s\n", way);
    fflush(stdout);
    if (strcmp(way, "spins") == 0) {
        volatile unsigned long turns = 0;
        for (;;)
            ++turns;
    }
    if (strcmp(way, "draws-once") == 0)
        draw_once();
    stop_for_good();
    return 0;
}
