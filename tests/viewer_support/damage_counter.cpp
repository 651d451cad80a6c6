// damage_counter over Xlib and libXdamage.
#include "damage_counter.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include "xharness_error_trap.h"

#include <chrono>
#include <stdexcept>

damage_counter::damage_counter(const std::string &display_name, Window window,
                               std::optional<xharness::rect> within)
    : within_(within) {
  dpy_ = XOpenDisplay(display_name.c_str());
  if (!dpy_) throw std::runtime_error("damage_counter: cannot open " + display_name);
  int error_base = 0;
  if (!XDamageQueryExtension(dpy_, &event_base_, &error_base)) {
    XCloseDisplay(dpy_);
    throw std::runtime_error("damage_counter: the server has no DAMAGE extension");
  }
  damage_ = XDamageCreate(dpy_, window, XDamageReportRawRectangles);
  XSync(dpy_, False);
}

damage_counter::~damage_counter() {
  {
    // The window, and with it the damage object, may be gone already.
    const xharness::error_trap trap(dpy_);
    XDamageDestroy(dpy_, damage_);
  }
  XCloseDisplay(dpy_);
}

int damage_counter::drain() {
  int n = 0;
  XSync(dpy_, False);
  while (XPending(dpy_)) {
    XEvent ev;
    XNextEvent(dpy_, &ev);
    if (ev.type != event_base_ + XDamageNotify) continue;
    const XRectangle &a = reinterpret_cast<const XDamageNotifyEvent &>(ev).area;
    const xharness::rect r{a.x, a.y, a.width, a.height};
    if (!within_ || (r.contains(within_->x, within_->y) &&
                     r.contains(within_->x + within_->w - 1, within_->y + within_->h - 1)))
      ++n;
  }
  return n;
}

int damage_counter::count_for(double seconds) {
  drain();
  int n = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    n += drain();
    xharness::sleep_s(0.01);
  }
  return n + drain();
}

int damage_counter::count_until(int at_least, double timeout_s) {
  drain();
  int n = 0;
  xharness::wait_until([&] { return (n += drain()) >= at_least; }, timeout_s, 0.005);
  return n;
}

int damage_counter::count_until_shown(const std::function<bool()> &shown, double timeout_s) {
  int n = 0;
  if (!xharness::wait_until([&] { return n += drain(), shown(); }, timeout_s, 0.005)) return -1;
  return n + drain();
}
