// What the GLUT adapter needs from the window system beneath GLUT, behind one
// small interface. The build compiles exactly one implementation:
// platform_x11.cpp where GLUT runs on X11, platform_win32.cpp on Windows,
// platform_null.cpp (which adds nothing to GLUT) everywhere else, so the
// rest of the adapter never tests for a platform.
#ifndef GLUI_GLUT_PLATFORM_H
#define GLUI_GLUT_PLATFORM_H

#include "graphics_libs.h"

#include <optional>

#include "core/control_math.h"
#include "core/layout.h"

namespace glui_glut {

struct window_size {
  int w = 0, h = 0;
};

// Called once a panel's GLUT subwindow exists, with that window current.
void platform_panel_created(int window);

// The toolkit's idle callback, each time it is given to GLUT (nullptr when
// GLUT's idle callback is taken away). Where the window system can hold the
// program in a loop of its own, in which GLUT's loop does not run (Windows'
// modal loops while the user holds a window's title bar or border), the
// platform calls it from there too, and draws the windows after it.
void platform_idle_changed(void (*idle)());

// Moves and sizes a panel's subwindow at once, in the parent's pixels.
// Returns false when the platform cannot, and GLUT's own (deferred) requests
// must do it.
bool platform_place_now(int window, const glui_core::rect &r);

// The current window's width and height, as they were at one moment.
window_size platform_window_size();

// Called just before a panel's window is drawn, with that window current:
// from then on, the window system's losing its pixels counts as a loss
// after the drawing (platform_pixels_lost).
void platform_drawing(int window);
// Called once the panel's picture is drawn: swaps its buffers and returns
// true where the platform drew it through a drawable of its own; false for
// GLUT to swap them.
bool platform_drawn(int window);

// Whether the window system has lost pixels of a panel's window since its
// last drawing began (an expose that came after it: uncovered, mapped).
// GLUT asks for a drawing at every expose and after every reshape, also
// for those the toolkit has drawn for already; this tells them apart. True
// where the platform cannot tell.
bool platform_pixels_lost(int window);

// Whether the GLUT window `window` (one that holds panels) cannot be seen at
// all: unmapped or iconified, minimised (a covered window is not hidden).
// False where the platform cannot tell.
bool platform_window_hidden(int window);

// Waits up to `ms` milliseconds, or until the window system has an event
// for the program, whichever comes first.
void platform_wait(double ms);

// Called from a panel's motion callback, once for each motion GLUT hands
// on (with a button held), for a platform that reads the window system's
// time of an event while its callback runs.
void platform_motion_handled(int window);

// For the release a panel's GLUT callback is handling, of GLUT's `button`
// at (x, y) in the panel's pixels, called once from that callback: how many
// of the motions GLUT handed on before it came no more than rest_after_ms
// before it, by the window system's clock (glui_core::release_time).
// nullopt where the platform cannot tell; the release is then judged by
// GLUT's clock alone.
std::optional<int> platform_recent_motions(int window, int button, int x, int y);

// GLUT's own reading of the current window's size, for where the platform
// has no better one. A GLUT may ask the window system for the width and the
// height one at a time, so a resize can land between them: the height is
// read on both sides of the width until the two agree, a few times at most
// (under a stream of resizes the last reading is taken).
inline window_size glut_window_size() {
  window_size s;
  int h = glutGet(GLUT_WINDOW_HEIGHT);
  for (int pass = 0; pass < 4; ++pass) {
    s.h = h;
    s.w = glutGet(GLUT_WINDOW_WIDTH);
    h = glutGet(GLUT_WINDOW_HEIGHT);
    if (h == s.h) break;
  }
  return s;
}

}  // namespace glui_glut

#endif
