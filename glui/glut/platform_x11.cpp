// The window-system seam where GLUT runs on X11. freeglut leaves four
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
//  - The times of pointer events. freeglut hands its callbacks no event
//    times, and a program that is busy handles events late. As Xlib decodes
//    a panel's events, in the server's order and before freeglut reads any
//    of them, each motion and each button release is shown to the toolkit's
//    pointer clock (../core/pointer_clock.h) with its server time and the
//    buttons held as freeglut will judge them: from the core event, or from
//    the XInput 2 device event that a freeglut built with XInput 2 takes
//    instead (Xlib decodes those through XInput's own hook, which is wrapped
//    the same way). The clock keeps what the rest rule needs, and the
//    panel's release callback takes its release's part of it.
//  - Placing a panel at once. glutPositionWindow and glutReshapeWindow take
//    effect only when GLUT's loop next gets to the window, after the parent
//    has been drawn at its new size; the X window is moved here directly.
//  - What was lost, and what is hidden. GLUT asks a panel for a drawing at
//    every expose and after every reshape, and the toolkit has drawn most
//    of those already: the panel is drawn at once where it is placed. Each
//    request to the server has a number, and an event carries the number
//    of the last request the server had handled when it sent it; so an
//    expose of a panel whose number comes before the panel's last drawing
//    began was drawn over by it, and only a later one is a loss. Likewise
//    the map, unmap and visibility events of each window holding panels are
//    followed, for whether it is hidden (unmapped, as an iconified window
//    is, or not viewable yet). A wholly covered window is not hidden: it
//    goes on as a shown one does.
// It also reads a window's size in one geometry request (GLUT asks for the
// width and the height apart, two round trips each). Where GLUT draws
// through something other than GLX, sizes come from GLUT, panels are placed
// by GLUT's requests and pointer events are timed by GLUT's clock.
#include "platform.h"

// The standard headers first: Xlibint.h defines min and max as macros.
#include <poll.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/pointer_clock.h"

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XI2proto.h>
#include <X11/keysym.h>

namespace glui_glut {

namespace {

using wire_to_event = Bool (*)(Display *, XEvent *, xEvent *);
using wire_to_cookie = Bool (*)(Display *, XGenericEventCookie *, xEvent *);

struct x_panel {
  int window;    // GLUT's id
  ::Window xid;  // the X window freeglut made for it
  GLXContext context = nullptr;  // freeglut's for it
  GLXWindow own = 0;             // the toolkit's own GLX drawable on it; 0: none
  unsigned long drawn_from = 0;  // the number of its last drawing's first request
  unsigned long exposed = 0;     // the number its last expose came with
  glui_core::rect placed{};      // where platform_place_now last put it
};

// A window that holds panels, and whether it is shown: viewable, as the
// server's visibility events say, covered or not. Mapped, a window is not
// viewable yet while a window manager has still to map its frame: it is
// shown from its first visibility event after the map.
struct x_parent {
  int window;  // GLUT's id
  ::Window xid;
  bool shown;
};

// The X11 part's state: freeglut's display connection once a panel has been
// made on it, the panels' X windows, the clock of their pointer events, and
// the decoders this part wraps: Xlib's own for the core events whose
// state loses the Lock bit, and XInput's for its events.
struct x11_state {
  Display *display = nullptr;
  std::vector<x_panel> panels;
  std::vector<x_parent> parents;
  glui_core::pointer_clock clock;
  wire_to_event decoders[LASTEvent] = {};
  wire_to_cookie xi_decoder = nullptr;
  bool said_no_glx = false;
};

// Made on first use and never freed, as the toolkit's own state is: Xlib
// may still decode an event through these hooks after exit() has begun.
x11_state &x11() {
  static x11_state *const state = new x11_state();
  return *state;
}

constexpr int lock_free_types[] = {KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify};
constexpr int followed_types[] = {Expose, MapNotify, UnmapNotify, VisibilityNotify};
static_assert(glui_core::motion_buttons ==
                  (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask),
              "freeglut's buttons of a motion");

x_panel *panel_with_xid(::Window w) {
  for (x_panel &p : x11().panels)
    if (p.xid == w) return &p;
  return nullptr;
}

x_parent *parent_with_xid(::Window w) {
  for (x_parent &p : x11().parents)
    if (p.xid == w) return &p;
  return nullptr;
}

// Runs inside Xlib with the display locked: touches the event and this
// part's own state only.
Bool decode_core(Display *dpy, XEvent *event, xEvent *wire) {
  const int type = wire->u.u.type & 0x7f;
  const Bool keep = x11().decoders[type](dpy, event, wire);
  if (!keep) return keep;
  switch (event->type) {
    case KeyPress:
    case KeyRelease:
      if (panel_with_xid(event->xkey.window)) event->xkey.state &= ~LockMask;
      break;
    case ButtonPress:
    case ButtonRelease:
      if (x_panel *p = panel_with_xid(event->xbutton.window)) {
        XButtonEvent &b = event->xbutton;
        b.state &= ~LockMask;
        if (b.type == ButtonRelease)
          x11().clock.release(p->window, b.button, b.x, b.y,
                              static_cast<glui_core::window_ms>(b.time));
      }
      break;
    case MotionNotify:
      if (x_panel *p = panel_with_xid(event->xmotion.window)) {
        XMotionEvent &m = event->xmotion;
        m.state &= ~LockMask;
        x11().clock.motion(p->window, m.state, static_cast<glui_core::window_ms>(m.time));
      }
      break;
    case Expose:
      if (x_panel *p = panel_with_xid(event->xexpose.window)) p->exposed = event->xexpose.serial;
      break;
    case MapNotify:
      if (x_parent *p = parent_with_xid(event->xmap.window)) p->shown = false;
      break;
    case UnmapNotify:
      if (x_parent *p = parent_with_xid(event->xunmap.window)) p->shown = false;
      break;
    case VisibilityNotify:
      if (x_parent *p = parent_with_xid(event->xvisibility.window))
        p->shown = true;
      break;
  }
  return keep;
}

// freeglut hands on an XInput 2 event's place as its double value, cut to
// an int.
int xi_pixel(FP1616 v) { return static_cast<int>(static_cast<double>(v) / 65536.0); }

// XInput 2 device events, decoded through XInput's own hook; freeglut reads
// them later and hands each on as a core event, a motion's buttons held as
// the first 32 bits of the event's, moved up by 8 as if they were a core
// event's state (X's button 1 to Button2Mask), and judges it by those. Runs
// inside Xlib as decode_core does, and reads the event's wire form, which
// the protocol fixes.
Bool decode_xi(Display *dpy, XGenericEventCookie *cookie, xEvent *wire) {
  const Bool kept = x11().xi_decoder(dpy, cookie, wire);
  const auto &e = *reinterpret_cast<const xXIDeviceEvent *>(wire);
  if (e.evtype != XI_Motion && e.evtype != XI_ButtonRelease) return kept;
  x_panel *p = panel_with_xid(e.event);
  if (!p || 32 + 4 * size_t(e.length) < sizeof e + 4 * size_t(e.buttons_len)) return kept;
  if (e.evtype == XI_ButtonRelease) {
    x11().clock.release(p->window, e.detail, xi_pixel(e.event_x), xi_pixel(e.event_y), e.time);
    return kept;
  }
  // The buttons held, one bit each, follow the event's fixed part.
  const auto *held = reinterpret_cast<const CARD32 *>(&e + 1);
  x11().clock.motion(p->window, e.buttons_len > 0 ? unsigned(held[0]) << 8 : 0u, e.time);
  return kept;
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
  for (int type : lock_free_types) x11().decoders[type] = XESetWireToEvent(dpy, type, decode_core);
  for (int type : followed_types) x11().decoders[type] = XESetWireToEvent(dpy, type, decode_core);
  // XInput's decoder is there once freeglut has selected XInput 2 events
  // (it does so for its first window, before any panel is made).
  int opcode, first_event, first_error;
  if (XQueryExtension(dpy, "XInputExtension", &opcode, &first_event, &first_error) &&
      dpy->generic_event_vec[opcode & 0x7f])
    x11().xi_decoder = XESetWireToEventCookie(dpy, opcode, decode_xi);
}

bool refused = false;
int refuse(Display *, XErrorEvent *) {
  refused = true;
  return 0;
}

// A GLX drawable of the toolkit's own on a panel's X window, for the
// panel's context: Mesa's software rasteriser reads a drawable's size again
// only when it is first made current after a buffer swap, and freeglut makes
// its own drawable current for the window's callbacks, and after each of
// its reshapes, whether the toolkit draws or not; one kept for the drawing
// is made current only to draw, so its size is read anew each time.
GLXWindow own_drawable(Display *dpy, ::Window xid) {
  const GLXContext context = glXGetCurrentContext();
  int id = 0;
  if (!context || glXQueryContext(dpy, context, GLX_FBCONFIG_ID, &id) != Success) return 0;
  const int wanted[] = {GLX_FBCONFIG_ID, id, None};
  int n = 0;
  GLXFBConfig *configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), wanted, &n);
  if (!configs || n <= 0) {
    if (configs) XFree(configs);
    return 0;
  }
  // An X error would end the program (freeglut sets no handler of its
  // own): a server that refuses leaves the panel drawn through freeglut's.
  XSync(dpy, False);
  refused = false;
  const auto previous = XSetErrorHandler(refuse);
  GLXWindow own = glXCreateWindow(dpy, configs[0], xid, nullptr);
  XSync(dpy, False);
  if (refused && own) {
    glXDestroyWindow(dpy, own);
    XSync(dpy, False);
    own = 0;
  }
  XSetErrorHandler(previous);
  XFree(configs);
  return own;
}

}  // namespace

void platform_panel_created(int window) {
  Display *dpy = glXGetCurrentDisplay();
  const GLXDrawable xid = glXGetCurrentDrawable();
  if (!dpy || !xid) {
    // GLUT draws through something other than GLX here (EGL, Wayland).
    if (!x11().said_no_glx)
      std::fputs("glui: GLUT gives no GLX display, so in the panel Shift-Tab does not go back, "
                 "Caps Lock counts as Shift, a resize moves the panel only later, and a flick "
                 "is judged by when the program got to it\n",
                 stderr);
    x11().said_no_glx = true;
    return;
  }
  if (!x11().display) start(dpy);
  if (dpy != x11().display) return;
  x11().panels.push_back({window, xid, glXGetCurrentContext(), own_drawable(dpy, xid)});
  ::Window root;
  int x, y;
  unsigned w, h, border, depth;
  if (XGetGeometry(dpy, xid, &root, &x, &y, &w, &h, &border, &depth))
    x11().panels.back().placed = {x, y, int(w), int(h)};
  // The window it is docked in, followed from its state now: its map and
  // unmap events from here on pass through decode_core.
  const int parent = glutGet(GLUT_WINDOW_PARENT);
  ::Window parent_xid, *children = nullptr;
  unsigned n = 0;
  if (parent <= 0 || !XQueryTree(dpy, xid, &root, &parent_xid, &children, &n)) return;
  if (children) XFree(children);
  XWindowAttributes a;
  if (parent_with_xid(parent_xid) || !XGetWindowAttributes(dpy, parent_xid, &a)) return;
  x11().parents.push_back({parent, parent_xid, a.map_state == IsViewable});
}

// GLUT's loop runs however the user handles the windows: nothing to add.
void platform_idle_changed(void (*)()) {}

bool platform_place_now(int window, const glui_core::rect &r) {
  for (x_panel &p : x11().panels) {
    if (p.window != window) continue;
    Display *dpy = x11().display;
    // Moved with its size kept, a window's pixels are copied to its new
    // place by the server, a drawing of the whole panel that the toolkit's
    // own then repeats. Unmapped while it moves, it has no pixels to copy;
    // the windows behind it, freeglut's, have no background for the server
    // to paint meanwhile.
    const bool moved_only = r.w == p.placed.w && r.h == p.placed.h;
    if (moved_only) XUnmapWindow(dpy, p.xid);
    XMoveResizeWindow(dpy, p.xid, r.x, r.y, unsigned(r.w), unsigned(r.h));
    if (moved_only) XMapWindow(dpy, p.xid);
    XFlush(dpy);
    p.placed = r;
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

void platform_drawing(int window) {
  for (x_panel &p : x11().panels) {
    if (p.window != window) continue;
    if (p.own) glXMakeContextCurrent(x11().display, p.own, p.own, p.context);
    p.drawn_from = NextRequest(x11().display);
  }
}

bool platform_drawn(int window) {
  for (const x_panel &p : x11().panels) {
    if (p.window != window || !p.own) continue;
    glXSwapBuffers(x11().display, p.own);
    glXMakeContextCurrent(x11().display, p.xid, p.xid, p.context);
    return true;
  }
  return false;
}

bool platform_pixels_lost(int window) {
  for (const x_panel &p : x11().panels)
    if (p.window == window) return p.exposed >= p.drawn_from;
  return true;
}

bool platform_window_hidden(int window) {
  for (const x_parent &p : x11().parents)
    if (p.window == window) return !p.shown;
  return false;
}

void platform_wait(double ms) {
  Display *dpy = x11().display;
  if (!dpy) {
    poll(nullptr, 0, int(std::ceil(ms)));
    return;
  }
  if (XEventsQueued(dpy, QueuedAfterFlush) > 0) return;
  pollfd p{ConnectionNumber(dpy), POLLIN, 0};
  poll(&p, 1, int(std::ceil(ms)));
}

void platform_motion_handled(int) {}

std::optional<int> platform_recent_motions(int window, int button, int x, int y) {
  return x11().clock.take_release(window, static_cast<unsigned>(button) + 1, x, y);
}

}  // namespace glui_glut
