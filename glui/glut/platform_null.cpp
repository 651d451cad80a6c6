// The window-system seam where GLUT runs on neither X11 nor Windows (Apple's
// GLUT, a macOS freeglut on Apple's OpenGL): adds nothing to GLUT. Panels
// are placed by GLUT's own requests, sizes read through GLUT, and pointer
// events timed by GLUT's clock; every expose GLUT reports is drawn, and no
// window counts as hidden.
#include "platform.h"

#include <chrono>
#include <thread>

namespace glui_glut {

void platform_panel_created(int) {}

void platform_idle_changed(void (*)()) {}

bool platform_place_now(int, const glui_core::rect &) { return false; }

window_size platform_window_size() { return glut_window_size(); }

void platform_drawing(int) {}

bool platform_drawn(int) { return false; }

bool platform_pixels_lost(int) { return true; }

bool platform_window_hidden(int) { return false; }

void platform_wait(double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); }

void platform_motion_handled(int) {}

std::optional<int> platform_recent_motions(int, int, int, int) { return std::nullopt; }

}  // namespace glui_glut
