// Shift-Tab for freeglut under X11. With Shift held, X reports the Tab key
// as the keysym ISO_Left_Tab, which has no Latin-1 text; freeglut drops such
// keys, so Shift-Tab never reaches a keyboard callback. Binding the text
// "\t" to ISO_Left_Tab on freeglut's own display connection (found through
// the current GLX context) makes it arrive as Tab, with Shift reported by
// glutGetModifiers. The binding is client-side and only changes what this
// process's key lookups return; a program's own keyboard callbacks see
// Shift-Tab as '\t' too. Without X11 this file does nothing.
#include "state.h"

#ifdef GLUI_HAVE_X11
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace glui_detail {

void enable_shift_tab() {
#ifdef GLUI_HAVE_X11
  static bool done = false;
  if (done) return;
  Display *dpy = glXGetCurrentDisplay();
  if (!dpy) return;
  done = true;
  // A binding only matches one set of modifiers left over after the lookup
  // (Shift itself is used up in choosing ISO_Left_Tab), so bind it for each
  // combination of Caps Lock and Num Lock.
  // Looking the lock keys' modifiers up once first also fills Xlib's
  // modifier map; XRebindKeysym would otherwise fetch it while holding the
  // display lock, which deadlocks in a thread-enabled Xlib.
  XkbKeysymToModifiers(dpy, XK_Num_Lock);
  KeySym locks[4][2] = {{0, 0},
                        {XK_Caps_Lock, 0},
                        {XK_Num_Lock, 0},
                        {XK_Caps_Lock, XK_Num_Lock}};
  const int counts[4] = {0, 1, 1, 2};
  const unsigned char tab[] = "\t";
  for (int i = 0; i < 4; ++i)
    XRebindKeysym(dpy, XK_ISO_Left_Tab, locks[i], counts[i], tab, 1);
#endif
}

}  // namespace glui_detail
