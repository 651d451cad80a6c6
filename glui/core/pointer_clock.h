// What the rest rule needs from the window system's clock, kept as a
// platform part sees the pointer events of the program's panels, in the
// window system's order. Not every event: for each panel window, the times
// of its last rest_after_ms of motions with a button held, one count a
// millisecond; and for each release not yet handed on, how many of those
// motions came no more than rest_after_ms before it (release_time's count),
// for its callback to take. So what is kept grows with the releases
// waiting, not with the motions, however long the drag, however late the
// program gets to it, and however long the gap between two drags.
//
// The clock is 32 bits of milliseconds and wraps (control_math.h), so times
// are read by the milliseconds from one to the other, taken forward. A
// motion stamped up to rest_after_ms before the latest is one a little out
// of order, kept in its place; any other is the new latest, and the motions
// more than rest_after_ms before it are dropped. A release counts the
// motions of the rest_after_ms before it, and those stamped up to
// rest_after_ms after it (out of order). Anything else is long ago: a gap of
// 2^31 ms (24.9 days) or more is not taken as a step back. Only a gap within
// twice rest_after_ms of a whole number of wraps (49.7 days) looks short.
//
// How each platform part uses it:
//  - X11 notes each motion and release of a panel as Xlib decodes it, before
//    GLUT reads any of them, and the panel's release callback, run later,
//    takes its release's count (take_release). GLUT's counterpart: a motion
//    reaches the motion callback when it is one GLUT hands on (by
//    freeglut's rule, one of buttons 1 to 5 held), and every release
//    reaches the mouse callback, each once and in the same order, except
//    where GLUT drops one; a release's callback takes the first release
//    noted for its button and pixel, and those noted before it, which
//    reached no callback, go with it.
//  - Windows has an event's time only while GLUT's callback for it runs
//    (the message's time): the panel's motion callback, which freeglut calls
//    only with a button held, notes its motion, and its release callback
//    notes the release and takes it at once, in the same call
//    (platform_recent_motions), so no release waits.
#ifndef GLUI_CORE_POINTER_CLOCK_H
#define GLUI_CORE_POINTER_CLOCK_H

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "core/control_math.h"

namespace glui_core {

// The buttons held, as X's core events give them (Button1Mask is 1 << 8,
// on to Button5Mask, 1 << 12): freeglut hands on a motion as one with a
// button held only when one of these five is.
constexpr unsigned motion_buttons = 0x1fu << 8;

class pointer_clock {
 public:
  // A motion in panel `window` (GLUT's id) at window time `t`, with the
  // buttons `held` (X's state bits); one with none of motion_buttons held is
  // a passive motion, which does not count.
  void motion(int window, unsigned held, window_ms t);
  // The release of X's button `button` (GLUT's plus one) at (x, y), in the
  // panel's pixels as GLUT hands them on, at window time `t`.
  void release(int window, unsigned button, int x, int y, window_ms t);
  // For the callback of that release: its count of recent motions; nullopt
  // when no such release was noted.
  std::optional<int> take_release(int window, unsigned button, int x, int y);
  // How much it keeps, over all panels: the moments of recent motions and
  // the releases waiting (a test's measure of its memory).
  std::size_t kept() const;

 private:
  struct moment {
    window_ms time;
    int motions;
  };
  struct noted_release {
    unsigned button;
    int x, y;
    int recent_motions;
  };
  struct panel_times {
    int window;
    // The last rest_after_ms of motions before the latest, oldest first, one
    // moment a millisecond.
    std::deque<moment> recent;
    std::deque<noted_release> releases;  // in the window system's order
  };
  panel_times &of(int window);

  std::vector<panel_times> panels_;
};

}  // namespace glui_core

#endif
