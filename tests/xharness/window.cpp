// Finding the windows of a program under test, reading their properties
// and geometry, and the few things a window manager would do to them.
#include "xharness.h"
#include "xharness_error_trap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <stdexcept>

namespace xharness {

namespace {

// The direct subwindows of `w`, bottom to top as XQueryTree lists them. A failed query gives an
// empty list too, so a window that vanishes looks like one without children; callers hold an
// error_trap so that the X error itself does not end the test.
std::vector<Window> query_children(Display *dpy, Window w)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
        out.assign(children, children + count);
        if (children)
            XFree(children);
    }
    return out;
}

// IsViewable asks more than being mapped: every ancestor must be mapped as well. A window that is
// gone counts as not viewable.
bool is_viewable(Display *dpy, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

std::optional<unsigned long> cardinal_property(Display *dpy, Window w, const char *name)
{
    // With only_if_exists True, a name nobody has interned on this server gives None, and then no
    // window can carry such a property.
    Atom atom = XInternAtom(dpy, name, True);
    if (atom == None)
        return std::nullopt;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::optional<unsigned long> value;
    // Asks for one 32-bit item. Xlib hands format 32 data over as an array of long, even where
    // long has 64 bits, hence the cast to long * below.
    if (XGetWindowProperty(dpy, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1)
        value = static_cast<unsigned long>(*reinterpret_cast<long *>(data));
    // Freed whether or not the value was accepted: Xlib may return a buffer for a property of
    // another type or size.
    if (data)
        XFree(data);
    return value;
}

// 0 for a child of the root, for the root itself (its parent is None) and for a failed query, so a
// climb with it ends below the root.
Window parent_of(Display *dpy, Window w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent == root ? 0 : parent;
}

// One breadth-first walk from the root for a viewable window that `match`
// accepts. The walk takes many requests, and the program goes on meanwhile:
// a window can be unmapped when the walk reaches it and its subwindow
// viewable by the time the walk gets there (a GLUT program whose top-level
// window maps just after its subwindows are made), so the one found is
// taken up to its highest ancestor that matches too, asked while it is
// viewable, which its ancestors then are.
Window find_once(Display *dpy, const std::function<bool(Window)> &match)
{
    // Only swallows errors: failed() is not asked, because a request on a vanished window already
    // shows as no match, not viewable or no children.
    error_trap trap(dpy);
    std::deque<Window> queue{DefaultRootWindow(dpy)};
    while (!queue.empty()) {
        Window w = queue.front();
        queue.pop_front();
        if (match(w) && is_viewable(dpy, w)) {
            Window found = w;
            // Climbs all the way without stopping at an ancestor that does not match, so a
            // matching window above a foreign one in between is still found.
            for (Window up = parent_of(dpy, w); up; up = parent_of(dpy, up))
                if (match(up))
                    found = up;
            // `found` may have been unmapped or destroyed during the climb; 0 then lets the
            // caller's next poll start again from the root.
            return is_viewable(dpy, found) ? found : 0;
        }
        for (Window c : query_children(dpy, w))
            queue.push_back(c);
    }
    return 0;
}

// The walk polled until it finds one or the time is up.
Window find_window(Display *dpy, const std::function<bool(Window)> &match, double timeout_s)
{
    Window found = 0;
    // The result of wait_until can be dropped: `found` keeps the last walk's answer, which is 0
    // when time ran out.
    wait_until([&] { return (found = find_once(dpy, match)) != 0; }, timeout_s);
    return found;
}

Atom atom(Display *dpy, const char *name)
{
    return XInternAtom(dpy, name, False);
}

}  // namespace

rect intersect(rect a, rect b)
{
    // Worked example: {0,0,10,10} and {20,5,10,10} give x0 = 20 and x1 = 10, so the width is
    // clamped from -10 to 0 and the result is {20,5,0,5}.
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::string to_string(const rect &r)
{
    return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

pid_t window_pid(Display *dpy, Window w)
{
    error_trap trap(dpy);
    if (auto p = cardinal_property(dpy, w, "_NET_WM_PID"))
        return pid_t(*p);
    // Ask the server which local client created the window.
    XResClientIdSpec query{w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue *ids = nullptr;
    pid_t pid = -1;
    if (XResQueryClientIds(dpy, 1, &query, &count, &ids) == Success) {
        // Stops at the first entry that yields a pid; XResGetClientPid gives -1 for one that does
        // not.
        for (long i = 0; i < count && pid < 0; ++i)
            pid = XResGetClientPid(&ids[i]);
        XResClientIdsDestroy(count, ids);
    }
    // The trap also covers the property request above, so a window that vanished at either step
    // gives -1.
    return trap.failed() ? -1 : pid;
}

Window find_window_by_pid(Display *dpy, pid_t pid, double timeout_s)
{
    return find_window(dpy, [&](Window w) { return window_pid(dpy, w) == pid; }, timeout_s);
}

Window find_window_by_pid(Display *dpy, pid_t pid, patience &p)
{
    Window found = 0;
    const auto match = [&](Window w) { return window_pid(dpy, w) == pid; };
    // This wait_until polls through `p`, so the X server's work in answering the walks is not
    // taken for the program's progress.
    wait_until([&] { return (found = find_once(dpy, match)) != 0; }, p);
    return found;
}

Window find_window_by_name(Display *dpy, const std::string &name, double timeout_s)
{
    return find_window(
        dpy,
        [&](Window w) {
            // An unset WM_NAME is nullopt, which equals no string, not even an empty `name`.
            if (window_property(dpy, w, "WM_NAME") == name)
                return true;
            auto cls = window_property(dpy, w, "WM_CLASS");  // "instance\0class\0"
            if (!cls)
                return false;
            std::string instance = cls->c_str();
            // For "xterm\0XTerm\0" the size is 12 and the instance has 5 characters, so the class
            // starts at offset 6. Without a NUL in the data both sizes are equal and the class
            // stays empty.
            std::string klass = instance.size() < cls->size() ? cls->c_str() + instance.size() + 1 : "";
            return instance == name || klass == name;
        },
        timeout_s);
}

// True for an unmapped window too; only existence counts.
bool window_exists(Display *dpy, Window w)
{
    error_trap trap(dpy);
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) != 0 && !trap.failed();
}

std::optional<std::string> window_property(Display *dpy, Window w, const std::string &name,
                                           std::string *type_name)
{
    Atom prop = XInternAtom(dpy, name.c_str(), True);
    if (prop == None)
        return std::nullopt;
    error_trap trap(dpy);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<std::string> value;
    // The length, in 32-bit units, is large enough to fetch the whole property at once. An unset
    // property also returns Success, with type None, hence the check. Building the string with
    // `count` keeps embedded NULs, which splitting WM_CLASS relies on.
    if (XGetWindowProperty(dpy, w, prop, 0, LONG_MAX / 4, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        type != None && format == 8)
        value = std::string(reinterpret_cast<char *>(data), count);
    if (data)
        XFree(data);
    // `*type_name` is left untouched when there is no value to return.
    if (value && type_name) {
        char *t = XGetAtomName(dpy, type);
        *type_name = t ? t : "";
        if (t)
            XFree(t);
    }
    return value;
}

// An unset title and an empty one both come back as "".
std::string window_title(Display *dpy, Window w)
{
    return window_property(dpy, w, "WM_NAME").value_or("");
}

rect window_rect(Display *dpy, Window w)
{
    error_trap trap(dpy);
    XWindowAttributes a;
    int x = 0, y = 0;
    Window child;
    // The attributes' x and y are relative to the parent and to the border's outer corner, so the
    // server is asked where the window's own (0,0) lies on the root instead.
    if (!XGetWindowAttributes(dpy, w, &a) || !XTranslateCoordinates(dpy, w, a.root, 0, 0, &x, &y, &child) ||
        trap.failed())
        throw std::runtime_error(with_lost_processes("window_rect: window " + std::to_string(w) + " does not exist"));
    return {x, y, a.width, a.height};
}

std::vector<child_window> child_windows(Display *dpy, Window w)
{
    error_trap trap(dpy);
    std::vector<child_window> out;
    for (Window c : query_children(dpy, w)) {
        XWindowAttributes a;
        // A child destroyed since the query is left out. Its x and y mark the border's outer
        // corner, so the border width is added to reach the inside: x 10 with a border of 2 gives
        // 12.
        if (XGetWindowAttributes(dpy, c, &a))
            out.push_back({c, {a.x + a.border_width, a.y + a.border_width, a.width, a.height},
                           a.map_state == IsViewable});
    }
    return out;
}

std::optional<child_window> viewable_child(Display *dpy, Window w)
{
    // The list runs bottom to top, so the first viewable entry is the lowest.
    for (const child_window &c : child_windows(dpy, w))
        if (c.viewable)
            return c;
    return {};
}

void resize(Display *dpy, Window w, int width, int height)
{
    error_trap trap(dpy);
    XResizeWindow(dpy, w, unsigned(width), unsigned(height));
    // failed() syncs, so the server has handled the request by now, but the program may not yet
    // have reacted or redrawn; wait for that separately.
    if (trap.failed())
        throw std::runtime_error(with_lost_processes("resize: window " + std::to_string(w) + " does not exist"));
}

void send_wm_delete(Display *dpy, Window w)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = atom(dpy, "WM_PROTOCOLS");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(atom(dpy, "WM_DELETE_WINDOW"));
    ev.xclient.data.l[1] = CurrentTime;
    error_trap trap(dpy);
    // With an empty event mask and no propagation, the server delivers the event to the client
    // that created `w`, whatever events it selected.
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    if (trap.failed())
        throw std::runtime_error(with_lost_processes("send_wm_delete: window " + std::to_string(w) + " does not exist"));
}

void focus_window(Display *dpy, Window w)
{
    error_trap trap(dpy);
    // The server refuses a window that is not viewable, which ends in the throw below. If `w`
    // later stops being viewable, the focus reverts to PointerRoot.
    XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
    if (trap.failed())
        throw std::runtime_error("focus_window: cannot focus window " + std::to_string(w));
}

}  // namespace xharness
