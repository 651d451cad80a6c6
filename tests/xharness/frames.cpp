// Which windows have been drawn since a moment, told by the server's DAMAGE
// reports, and captures taken only once a window has been drawn.
//
// The watch follows the whole screen from the moment it is made: one damage
// object on the root window reports every rectangle drawn anywhere, in
// screen coordinates, and SubstructureNotify on every window it knows tells
// when a window is made, mapped, moved or resized. Both come in one stream,
// in the order the server produced them, so each drawing can be placed
// before or after each change.
//
// A window's subwindows can be made, and even drawn, before the watch has
// heard of their parent (a program makes its subwindows right after its
// top-level window), so their early changes go unseen. What makes up for
// that: a rectangle counts for a window only if it lies inside the window as
// it is now and clear of its subwindows as they are now, and the window
// counts as drawn only once such rectangles cover all of it. A subwindow
// drawn at an earlier, smaller size does not cover its present size, and the
// parent's drawings from before a subwindow moved over them run into it.
#include "xharness.h"
#include "xharness_error_trap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <stdexcept>

namespace xharness {

struct frame_watch::state {
    explicit state(const std::string &display_name) : reports(display_name) {}

    damage_reports reports;
    Display *const dpy = reports.display();
    long events = 0;  // events taken in so far; a change or a drawing is known by its count
    std::map<Window, long> changed;  // the count at a window's latest change (none: before the watch)
    std::map<std::array<int, 4>, long> drawn;  // rectangles drawn (x, y, w, h on screen), latest count

    // Selects the structure events of `w`'s subwindows, and of theirs.
    void follow(Window w)
    {
        XSelectInput(dpy, w, SubstructureNotifyMask);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            changed[children[i]] = events;
            follow(children[i]);
        }
        if (children)
            XFree(children);
    }

    void take(const XEvent &ev)
    {
        ++events;
        if (const std::optional<damage_reports::report> d = reports.report_of(ev)) {
            const rect &r = d->area;
            drawn[{r.x, r.y, r.w, r.h}] = events;
            return;
        }
        // For these events xany.window is the parent whose subwindow changed.
        const Window parent = ev.xany.window;
        switch (ev.type) {
        case CreateNotify:
            changed[ev.xcreatewindow.window] = events;
            follow(ev.xcreatewindow.window);
            break;
        case MapNotify:  // covers part of the parent: what it drew elsewhere still counts
            changed[ev.xmap.window] = events;
            break;
        case ConfigureNotify:
            changed[ev.xconfigure.window] = changed[parent] = events;
            break;
        case UnmapNotify:
            changed[ev.xunmap.window] = changed[parent] = events;
            break;
        case DestroyNotify:
            changed.erase(ev.xdestroywindow.window);
            changed[parent] = events;
            break;
        case ReparentNotify:
            changed[ev.xreparent.window] = changed[parent] = events;
            break;
        default:
            break;
        }
    }

    // Takes in everything the server has sent up to now.
    void catch_up()
    {
        error_trap trap(dpy);  // windows vanish at any time; follow() may miss them
        XSync(dpy, False);
        for (int n = XEventsQueued(dpy, QueuedAlready); n > 0; --n) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            take(ev);
        }
    }
};

namespace {

bool empty(rect r) { return r.w <= 0 || r.h <= 0; }

void add(Region region, rect r)
{
    if (empty(r))
        return;
    XRectangle x{short(r.x), short(r.y), (unsigned short)r.w, (unsigned short)r.h};
    XUnionRectWithRegion(&x, region, region);
}

// A window as it stands: where it lies on screen and the part of that
// which shows (clipped by its ancestors and the screen).
struct placed {
    Window window;
    rect at, shown;
};

}  // namespace

frame_watch::frame_watch(Display *dpy) : state_(std::make_unique<state>(DisplayString(dpy)))
{
    error_trap trap(state_->dpy);
    const Window root = DefaultRootWindow(state_->dpy);
    state_->reports.watch(root);
    state_->follow(root);
    XSync(state_->dpy, False);
}

frame_watch::~frame_watch() = default;

frame_watch::frame_watch(frame_watch &&) noexcept = default;
frame_watch &frame_watch::operator=(frame_watch &&other) noexcept
{
    if (this != &other) {
        frame_watch gone(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

std::vector<Window> frame_watch::undrawn(Window w, std::optional<rect> sub)
{
    state &s = *state_;
    s.catch_up();
    Display *dpy = s.dpy;
    error_trap trap(dpy);
    XWindowAttributes ra;
    XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &ra);
    const rect screen{0, 0, ra.width, ra.height};

    const rect at = window_rect(dpy, w);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy, w, &wa) || wa.map_state != IsViewable)
        return {w};
    rect area = intersect(at, screen);
    if (sub)
        area = intersect(area, {at.x + sub->x, at.y + sub->y, sub->w, sub->h});

    std::vector<Window> out;
    std::vector<placed> todo{{w, at, intersect(at, screen)}};
    while (!todo.empty()) {
        const placed p = todo.back();
        todo.pop_back();
        std::vector<placed> kids;
        for (const child_window &c : child_windows(dpy, p.window)) {
            if (!c.viewable)
                continue;
            const rect kat{p.at.x + c.area.x, p.at.y + c.area.y, c.area.w, c.area.h};
            kids.push_back({c.window, kat, intersect(kat, p.shown)});
        }
        // What must have been drawn: the part of the window that shows in
        // the area and is not covered by its subwindows.
        Region need = XCreateRegion(), done = XCreateRegion();
        add(need, intersect(p.shown, area));
        for (const placed &k : kids) {
            Region kid = XCreateRegion();
            add(kid, k.shown);
            XSubtractRegion(need, kid, need);
            XDestroyRegion(kid);
        }
        const auto since = s.changed.find(p.window);
        const long after = since == s.changed.end() ? 0 : since->second;
        for (const auto &[key, count] : s.drawn) {
            const rect r{key[0], key[1], key[2], key[3]};
            if (count <= after || !p.shown.contains(r))
                continue;
            if (std::any_of(kids.begin(), kids.end(), [&](const placed &k) { return !empty(intersect(r, k.shown)); }))
                continue;
            add(done, r);
        }
        XSubtractRegion(need, done, need);
        if (!XEmptyRegion(need))
            out.push_back(p.window);
        XDestroyRegion(need);
        XDestroyRegion(done);
        for (const placed &k : kids)
            if (!empty(intersect(k.shown, area)))
                todo.push_back(k);
    }
    return out;
}

bool frame_watch::drawn(Window w, std::optional<rect> sub) { return undrawn(w, sub).empty(); }

bool frame_watch::wait_drawn(Window w, double timeout_s, std::optional<rect> sub)
{
    return wait_until([&] { return drawn(w, sub); }, timeout_s, 0.005);
}

namespace {

// capture_settled's loop, until `over` says the wait is; `budget` says what
// it was, for the message. Each look at the window goes through `poll`.
image settled(Display *dpy, Window w, frame_watch &watch, std::optional<rect> sub, int max_pixels,
              const std::function<bool()> &over, const std::function<std::string()> &budget,
              const std::function<bool(const std::function<bool()> &)> &poll)
{
    std::optional<image> last, found;
    std::vector<Window> undrawn;
    diff d;
    for (;;) {
        poll([&] {
            undrawn = watch.undrawn(w, sub);
            if (!undrawn.empty()) {
                last.reset();
                return false;
            }
            image now = capture(dpy, w, sub);
            if (last) {
                d = compare(*last, now, 2);
                if (d.same_size && d.differing_pixels <= max_pixels)
                    found = std::move(now);
            }
            last = std::move(now);
            return found.has_value();
        });
        if (found)
            return *found;
        if (over())
            break;
        sleep_s(last ? 0.08 : 0.005);
    }
    std::string why;
    if (!undrawn.empty()) {
        why = "not drawn since the watch began:";
        for (Window u : undrawn)
            why += " " + std::to_string(u) + (u == w ? " (itself)" : "");
    } else {
        why = "still changing (" +
              (d.same_size ? std::to_string(d.differing_pixels) + " pixels differ" : std::string("size changes")) + ")";
    }
    throw std::runtime_error(with_lost_processes("capture_settled: window " + std::to_string(w) + " " + budget() + ": " + why));
}

}  // namespace

image capture_settled(Display *dpy, Window w, frame_watch &watch, std::optional<rect> sub, double timeout_s,
                      int max_pixels)
{
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeout_s));
    return settled(
        dpy, w, watch, sub, max_pixels, [&] { return std::chrono::steady_clock::now() >= deadline; },
        [&] { return "after " + std::to_string(timeout_s) + " s"; },
        [](const std::function<bool()> &look) { return look(); });
}

image capture_settled(Display *dpy, Window w, frame_watch &watch, std::optional<rect> sub, patience &p,
                      int max_pixels)
{
    return settled(
        dpy, w, watch, sub, max_pixels, [&] { return p.exhausted(); },
        [&] { return "while its program got nowhere: " + p.why(); },
        [&](const std::function<bool()> &look) { return p.poll(look); });
}

}  // namespace xharness
