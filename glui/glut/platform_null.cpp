// The window-system seam where GLUT runs on neither X11 nor Windows (Apple's
// GLUT, a macOS freeglut on Apple's OpenGL): adds nothing to GLUT. Panels
// are placed by GLUT's own requests, sizes read through GLUT, and pointer
// events timed by GLUT's clock.
#include "platform.h"

namespace glui_glut {

void platform_panel_created(int) {}

void platform_idle_changed(void (*)()) {}

bool platform_place_now(int, const glui_core::rect &) { return false; }

window_size platform_window_size() { return glut_window_size(); }

std::optional<glui_core::window_ms> platform_motion_time(int, int, int) { return std::nullopt; }

std::optional<glui_core::window_ms> platform_release_time(int, int, int, int) {
  return std::nullopt;
}

}  // namespace glui_glut
