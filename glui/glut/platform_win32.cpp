// The window-system seam where GLUT runs on Windows. freeglut there already
// reports Shift-Tab as Tab with Shift and keeps Caps Lock apart from Shift;
// panels are placed by GLUT's own requests and sizes read through GLUT. What
// it adds is the time of each pointer event: freeglut calls a window's mouse
// and motion callbacks while it dispatches the message, so GetMessageTime()
// is that message's time, stamped when the input happened, in milliseconds
// since Windows started (32 bits, wrapping as the core expects).
#include "platform.h"

#include <windows.h>

namespace glui_glut {

namespace {

glui_core::window_ms message_time() { return static_cast<glui_core::window_ms>(GetMessageTime()); }

}  // namespace

void platform_panel_created(int) {}

bool platform_place_now(int, const glui_core::rect &) { return false; }

window_size platform_window_size() { return glut_window_size(); }

std::optional<glui_core::window_ms> platform_motion_time(int, int, int) { return message_time(); }

std::optional<glui_core::window_ms> platform_release_time(int, int, int, int) {
  return message_time();
}

}  // namespace glui_glut
