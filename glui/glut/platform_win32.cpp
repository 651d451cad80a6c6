// The window-system seam where GLUT runs on Windows. freeglut there already
// reports Shift-Tab as Tab with Shift and keeps Caps Lock apart from Shift;
// panels are placed by GLUT's own requests and sizes read through GLUT. What
// it adds is the time of each pointer event: freeglut calls a window's mouse
// and motion callbacks while it dispatches the message, so GetMessageTime()
// is that message's time, stamped when the input happened, in milliseconds
// since Windows started (32 bits, wrapping as the core expects). They are
// kept for the rest rule as the X11 part keeps them, but as each callback
// runs (freeglut calls the motion callback only with a button held).
#include "platform.h"

#include <windows.h>

#include "core/pointer_clock.h"

namespace glui_glut {

namespace {

glui_core::window_ms message_time() { return static_cast<glui_core::window_ms>(GetMessageTime()); }

// Never freed, as the toolkit's own state is.
glui_core::pointer_clock &rest_clock() {
  static glui_core::pointer_clock *const c = new glui_core::pointer_clock();
  return *c;
}

}  // namespace

void platform_panel_created(int) {}

bool platform_place_now(int, const glui_core::rect &) { return false; }

window_size platform_window_size() { return glut_window_size(); }

void platform_motion_handled(int window) {
  rest_clock().motion(window, glui_core::motion_buttons, message_time());
}

std::optional<int> platform_recent_motions(int window, int button, int x, int y) {
  const unsigned b = static_cast<unsigned>(button) + 1;
  rest_clock().release(window, b, x, y, message_time());
  return rest_clock().take_release(window, b, x, y);
}

}  // namespace glui_glut
