// Reading what is on screen into an image, once or until it holds still.
#include "xharness.h"
#include "xharness_error_trap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace xharness {

namespace {

// Turns one channel of a pixel value into 0-255, whatever the mask's width.
struct channel {
    // Must not be zero: a zero mask leaves bits at 0, and the scaling below would then divide by
    // zero. read_pixels rejects such masks before it builds a channel.
    unsigned long mask;
    int shift = 0, bits = 0;

    explicit channel(unsigned long m) : mask(m)
    {
        // The zeros below the mask give the shift, the run of ones above them the width: 0xF800
        // gives shift 11 and bits 5.
        while (m && !(m & 1)) {
            m >>= 1;
            ++shift;
        }
        while (m & 1) {
            m >>= 1;
            ++bits;
        }
    }
    uint8_t operator()(unsigned long pixel) const
    {
        unsigned long v = (pixel & mask) >> shift;
        if (bits == 8)
            return uint8_t(v);
        // Wider channels keep their top eight bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
        if (bits > 8)
            return uint8_t(v >> (bits - 8));
        // Narrower channels are stretched so that full intensity still reaches 255: with 5 bits,
        // 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
        return uint8_t(v * 255 / ((1ul << bits) - 1));
    }
};

// Reads `area` of `drawable` into an image, in the pixel format of
// `visual`.
image read_pixels(Display *dpy, Drawable drawable, Visual *visual, const rect &area)
{
    error_trap trap(dpy);
    XImage *xi = XGetImage(dpy, drawable, area.x, area.y, unsigned(area.w), unsigned(area.h),
                           AllPlanes, ZPixmap);
    if (!xi || trap.failed()) {
        if (xi)
            XDestroyImage(xi);
        throw std::runtime_error(with_lost_processes("capture: XGetImage failed for " + to_string(area)));
    }
    // Where the image carries no masks of its own, the visual's say how its pixels are laid out.
    unsigned long rm = xi->red_mask ? xi->red_mask : visual->red_mask;
    unsigned long gm = xi->green_mask ? xi->green_mask : visual->green_mask;
    unsigned long bm = xi->blue_mask ? xi->blue_mask : visual->blue_mask;
    if (!rm || !gm || !bm) {
        XDestroyImage(xi);
        throw std::runtime_error("capture: the screen is not TrueColor");
    }
    channel red(rm), green(gm), blue(bm);

    image img(area.w, area.h);
    for (int y = 0; y < area.h; ++y)
        for (int x = 0; x < area.w; ++x) {
            unsigned long p = XGetPixel(xi, x, y);
            img.set(x, y, {red(p), green(p), blue(p)});
        }
    XDestroyImage(xi);
    return img;
}

}  // namespace

// `sub` counts from the window's top-left corner: for a window at (50,60), {10,20,30,40} reads the
// screen from (60,80). Parts outside the window or the screen are cut off, so the image can be
// smaller than asked for.
image capture(Display *dpy, Window w, std::optional<rect> sub)
{
    rect area = window_rect(dpy, w);
    if (sub)
        area = intersect(area, {area.x + sub->x, area.y + sub->y, sub->w, sub->h});
    Window root = DefaultRootWindow(dpy);
    XWindowAttributes ra;
    XGetWindowAttributes(dpy, root, &ra);
    // XGetImage fails if the rectangle reaches beyond the root window.
    area = intersect(area, {0, 0, ra.width, ra.height});
    if (area.w == 0 || area.h == 0)
        throw std::runtime_error(with_lost_processes("capture: nothing of window " + std::to_string(w) + " is on screen"));

    // The root window holds the composed screen, children and all.
    return read_pixels(dpy, root, ra.visual, area);
}

image capture_contents(Display *dpy, Window w)
{
    error_trap trap(dpy);
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || trap.failed())
        throw std::runtime_error(with_lost_processes("capture_contents: window " + std::to_string(w) + " does not exist"));
    // The area starts at 0,0 because the drawable is the window itself, not the root. XGetImage
    // also refuses a window that is not viewable, which read_pixels turns into an exception.
    return read_pixels(dpy, w, a.visual, {0, 0, a.width, a.height});
}

// Compares each capture with the one before it, not with the first, so slow drift within
// max_pixels per step passes as stable.
image capture_stable(Display *dpy, Window w, std::optional<rect> sub, double timeout_s, int max_pixels)
{
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeout_s));
    image last = capture(dpy, w, sub);
    diff d;
    for (;;) {
        sleep_s(0.08);
        image now = capture(dpy, w, sub);
        d = compare(last, now, 2);
        // Moved before the test, so that the newest capture is the one returned or compared next.
        last = std::move(now);
        if (d.same_size && d.differing_pixels <= max_pixels)
            return last;
        // Checked only after a comparison, so even a zero timeout takes two captures.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    throw std::runtime_error("capture_stable: window " + std::to_string(w) + " still changing after " +
                             std::to_string(timeout_s) + " s (" +
                             (d.same_size ? std::to_string(d.differing_pixels) + " pixels differ"
                                          : std::string("size changes")) +
                             ")");
}

}  // namespace xharness
