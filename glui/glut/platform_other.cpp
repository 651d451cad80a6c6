// The window-system seam where GLUT does not run on X11: nothing to add.
// freeglut on Windows already reports Shift-Tab as Tab with Shift, and keeps
// Caps Lock apart from Shift.
#include "platform.h"

namespace glui_glut {

void platform_panel_created(int) {}

bool platform_place_now(int, const glui_core::rect &) { return false; }

}  // namespace glui_glut
