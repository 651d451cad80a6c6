// The window-system seam where GLUT runs on X11. freeglut leaves three
// things to the toolkit here:
//  - Shift-Tab. With Shift held, X reports the Tab key as the keysym
//    ISO_Left_Tab, which has no Latin-1 text; freeglut drops such keys. Binding
//    the text "\t" to ISO_Left_Tab on freeglut's own display connection (found
//    through the current GLX context) makes it arrive as Tab, with Shift
//    reported by glutGetModifiers. The binding only changes what this
//    process's key lookups return.
//  - Caps Lock. freeglut reports a key event's Lock modifier as Shift, so with
//    Caps Lock on, Tab would go backwards and arrows nudge a hundred times as
//    far. Key events for a panel's window lose the Lock bit as Xlib decodes
//    them, before freeglut reads them; the program's own windows keep it.
//    (freeglut takes mouse events from XInput 2, whose modifiers leave the
//    lock keys out already.)
//  - Placing a panel at once. glutPositionWindow and glutReshapeWindow take
//    effect only when GLUT's loop next gets to the window, after the parent
//    has been drawn at its new size; the X window is moved here directly.
#include "platform.h"

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/keysym.h>

#include <vector>

namespace glui_detail {

namespace {

struct x_panel {
  int window;     // GLUT's id
  ::Window xid;   // the X window freeglut made for it
};

Display *panel_display = nullptr;
std::vector<x_panel> panels;

using wire_to_event = Bool (*)(Display *, XEvent *, xEvent *);
wire_to_event decode_key_press = nullptr;
wire_to_event decode_key_release = nullptr;

bool is_panel(::Window w) {
  for (const x_panel &p : panels)
    if (p.xid == w) return true;
  return false;
}

// Runs inside Xlib with the display locked: touches the event only.
Bool drop_lock(wire_to_event decode, Display *dpy, XEvent *event, xEvent *wire) {
  const Bool keep = decode(dpy, event, wire);
  if (keep && is_panel(event->xkey.window)) event->xkey.state &= ~LockMask;
  return keep;
}
Bool on_key_press(Display *dpy, XEvent *event, xEvent *wire) {
  return drop_lock(decode_key_press, dpy, event, wire);
}
Bool on_key_release(Display *dpy, XEvent *event, xEvent *wire) {
  return drop_lock(decode_key_release, dpy, event, wire);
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
  panel_display = dpy;
  bind_shift_tab(dpy);
  decode_key_press = XESetWireToEvent(dpy, KeyPress, on_key_press);
  decode_key_release = XESetWireToEvent(dpy, KeyRelease, on_key_release);
}

}  // namespace

void platform_panel_created(int window) {
  Display *dpy = glXGetCurrentDisplay();
  const GLXDrawable xid = glXGetCurrentDrawable();
  if (!dpy || !xid) return;
  if (!panel_display) start(dpy);
  if (dpy != panel_display) return;
  panels.push_back({window, xid});
}

bool platform_place_now(int window, const glui_core::rect &r) {
  for (const x_panel &p : panels) {
    if (p.window != window) continue;
    XMoveResizeWindow(panel_display, p.xid, r.x, r.y, unsigned(r.w), unsigned(r.h));
    XFlush(panel_display);
    return true;
  }
  return false;
}

}  // namespace glui_detail
