// What the GLUT adapter needs from the window system beneath GLUT, behind one
// small interface. The build compiles exactly one implementation:
// platform_x11.cpp where GLUT runs on X11, platform_other.cpp (which does
// nothing) everywhere else, so the rest of the adapter never tests for a
// platform.
#ifndef GLUI_GLUT_PLATFORM_H
#define GLUI_GLUT_PLATFORM_H

#include "core/layout.h"

namespace glui_glut {

// Called once a panel's GLUT subwindow exists, with that window current.
void platform_panel_created(int window);

// Moves and sizes a panel's subwindow at once, in the parent's pixels.
// Returns false when the platform cannot, and GLUT's own (deferred) requests
// must do it.
bool platform_place_now(int window, const glui_core::rect &r);

}  // namespace glui_glut

#endif
