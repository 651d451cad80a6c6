// The window-system seam where GLUT does not run on X11: adds nothing to
// GLUT. freeglut on Windows already reports Shift-Tab as Tab with Shift and
// keeps Caps Lock apart from Shift; panels are placed by GLUT's own requests,
// and sizes read through GLUT.
#include "platform.h"

namespace glui_glut {

void platform_panel_created(int) {}

bool platform_place_now(int, const glui_core::rect &) { return false; }

window_size platform_window_size() { return glut_window_size(); }

}  // namespace glui_glut
