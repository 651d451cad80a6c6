// The window-system seam where GLUT runs on X11. freeglut leaves three
// things to the toolkit here:
//  - Shift-Tab. With Shift held, X reports the Tab key as the keysym
//    ISO_Left_Tab, which has no Latin-1 text; freeglut drops such keys. Binding
//    the text "\t" to ISO_Left_Tab on freeglut's own display connection (found
//    through the current GLX context) makes it arrive as Tab, with Shift
//    reported by glutGetModifiers. The binding only changes what this
//    process's key lookups return.
//  - Caps Lock. freeglut reports an event's Lock modifier as Shift, so with
//    Caps Lock on, Tab would go backwards, arrows nudge and zoom drags move a
//    hundred times as far. Key, button and motion events for a panel's
//    window lose the Lock bit as Xlib decodes them, before freeglut reads
//    them; the program's own windows keep it. (A freeglut built with XInput
//    2 takes pointer events from it, whose modifiers leave the lock keys out
//    already; one built without takes them as core events, handled here.)
//  - Placing a panel at once. glutPositionWindow and glutReshapeWindow take
//    effect only when GLUT's loop next gets to the window, after the parent
//    has been drawn at its new size; the X window is moved here directly.
// It also reads a window's size in one geometry request (GLUT asks for the
// width and the height apart, two round trips each). Where GLUT draws
// through something other than GLX, sizes come from GLUT and panels are
// placed by GLUT's requests.
#include "platform.h"

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/keysym.h>

#include <cstdio>
#include <vector>

namespace glui_glut {

namespace {

using wire_to_event = Bool (*)(Display *, XEvent *, xEvent *);

struct x_panel {
  int window;     // GLUT's id
  ::Window xid;   // the X window freeglut made for it
};

// The X11 part's state: freeglut's display connection once a panel has been
// made on it, the panels' X windows, and Xlib's own decoders of the events
// whose state loses the Lock bit.
struct x11_state {
  Display *display = nullptr;
  std::vector<x_panel> panels;
  wire_to_event decoders[LASTEvent] = {};
  bool said_no_glx = false;
};

// Made on first use and never freed, as the toolkit's own state is: Xlib
// may still decode an event through drop_lock after exit() has begun.
x11_state &x11() {
  static x11_state *const state = new x11_state();
  return *state;
}

constexpr int lock_free_types[] = {KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify};

bool is_panel(::Window w) {
  for (const x_panel &p : x11().panels)
    if (p.xid == w) return true;
  return false;
}

// Runs inside Xlib with the display locked: touches the event only.
Bool drop_lock(Display *dpy, XEvent *event, xEvent *wire) {
  const int type = wire->u.u.type & 0x7f;
  const Bool keep = x11().decoders[type](dpy, event, wire);
  if (!keep) return keep;
  switch (event->type) {
    case KeyPress:
    case KeyRelease:
      if (is_panel(event->xkey.window)) event->xkey.state &= ~LockMask;
      break;
    case ButtonPress:
    case ButtonRelease:
      if (is_panel(event->xbutton.window)) event->xbutton.state &= ~LockMask;
      break;
    case MotionNotify:
      if (is_panel(event->xmotion.window)) event->xmotion.state &= ~LockMask;
      break;
  }
  return keep;
}

void bind_shift_tab(Display *dpy) {
  // A binding only matches one set of modifiers left over after the lookup
  // (Shift itself is used up in choosing ISO_Left_Tab), so bind it with and
  // without Num Lock. Looking the lock key's modifier up once first also
  // fills Xlib's modifier map; XRebindKeysym would otherwise fetch it while
  // holding the display lock, which deadlocks in a thread-enabled Xlib.
  XkbKeysymToModifiers(dpy, XK_Num_Lock);
  KeySym num_lock[1] = {XK_Num_Lock};
  const unsigned char tab[] = "\t";
  XRebindKeysym(dpy, XK_ISO_Left_Tab, nullptr, 0, tab, 1);
  XRebindKeysym(dpy, XK_ISO_Left_Tab, num_lock, 1, tab, 1);
}

void start(Display *dpy) {
  x11().display = dpy;
  bind_shift_tab(dpy);
  for (int type : lock_free_types) x11().decoders[type] = XESetWireToEvent(dpy, type, drop_lock);
}

}  // namespace

void platform_panel_created(int window) {
  Display *dpy = glXGetCurrentDisplay();
  const GLXDrawable xid = glXGetCurrentDrawable();
  if (!dpy || !xid) {
    // GLUT draws through something other than GLX here (EGL, Wayland).
    if (!x11().said_no_glx)
      std::fputs("glui: GLUT gives no GLX display, so in the panel Shift-Tab does not go back, "
                 "Caps Lock counts as Shift, and a resize moves the panel only later\n",
                 stderr);
    x11().said_no_glx = true;
    return;
  }
  if (!x11().display) start(dpy);
  if (dpy != x11().display) return;
  x11().panels.push_back({window, xid});
}

bool platform_place_now(int window, const glui_core::rect &r) {
  for (const x_panel &p : x11().panels) {
    if (p.window != window) continue;
    XMoveResizeWindow(x11().display, p.xid, r.x, r.y, unsigned(r.w), unsigned(r.h));
    XFlush(x11().display);
    return true;
  }
  return false;
}

window_size platform_window_size() {
  // freeglut makes the current window's context current on its X window.
  Display *dpy = glXGetCurrentDisplay();
  const GLXDrawable xid = glXGetCurrentDrawable();
  ::Window root;
  int x, y;
  unsigned w, h, border, depth;
  if (!dpy || !xid || !XGetGeometry(dpy, xid, &root, &x, &y, &w, &h, &border, &depth))
    return glut_window_size();
  window_size s;
  s.w = int(w);
  s.h = int(h);
  return s;
}

}  // namespace glui_glut
