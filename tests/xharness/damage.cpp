// damage_reports over Xlib and libXdamage.
#include "xharness.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <stdexcept>

namespace xharness {

damage_reports::damage_reports(const std::string &display_name)
{
    // A connection of its own keeps the damage events out of the caller's event queue.
    dpy_ = XOpenDisplay(display_name.c_str());
    if (!dpy_)
        throw std::runtime_error("damage_reports: cannot open " + display_name);
    int error_base = 0;
    if (!XDamageQueryExtension(dpy_, &event_base_, &error_base)) {
        // The destructor does not run when a constructor throws, so the connection is closed by
        // hand.
        XCloseDisplay(dpy_);
        throw std::runtime_error("damage_reports: the server has no DAMAGE extension");
    }
}

damage_reports::~damage_reports() { XCloseDisplay(dpy_); }

void damage_reports::watch(Window w)
{
    // Raw rectangles report each drawing as it comes, with no XDamageSubtract needed to hear of
    // the next.
    XDamageCreate(dpy_, w, XDamageReportRawRectangles);
    XSync(dpy_, False);
}

std::optional<damage_reports::report> damage_reports::report_of(const XEvent &ev) const
{
    if (ev.type != event_base_ + XDamageNotify)
        return {};
    const auto &d = reinterpret_cast<const XDamageNotifyEvent &>(ev);
    return report{{d.area.x, d.area.y, d.area.width, d.area.height}, d.drawable};
}

std::vector<damage_reports::report> damage_reports::take()
{
    std::vector<report> out;
    // The server answers the sync after the events it has already sent, so those are all queued
    // when the loop starts. Events that are not damage are dropped.
    XSync(dpy_, False);
    while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (const std::optional<report> r = report_of(ev))
            out.push_back(*r);
    }
    return out;
}

}  // namespace xharness
