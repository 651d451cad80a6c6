// Input that a program handles late: sent while its process is stopped
// (SIGSTOP), as a program busy with a frame that takes longer than a
// person's gesture would get to it, and handled all at once when it goes
// on. The window system still stamps each event with the time it was sent.
#ifndef TESTS_VIEWER_SUPPORT_LATE_INPUT_H
#define TESTS_VIEWER_SUPPORT_LATE_INPUT_H

#include <sys/types.h>

#include <glm/glm.hpp>

#include <functional>
#include <vector>

#include "xharness.h"

// Stops the process and returns once it is stopped (false if it did not
// stop within timeout_s, or pid is not a process's); continue_process lets
// it go on. A stop takes effect a moment after the signal: wait_stopped
// waits for it, after a SIGSTOP sent some other way.
bool stop_process(pid_t pid, double timeout_s = 10.0);
bool wait_stopped(pid_t pid, double timeout_s = 10.0);
void continue_process(pid_t pid);

// How a ball drag ends: the ball let go at once after its last motion (a
// flick: the two are sent together) or held still hold_s seconds first; and
// whether the program is stopped from just before the drag's last motion(s)
// until 50 ms after the release.
struct drag_ending {
  double hold_s = 0;
  bool stalled = false;
};

// A drag to the right from root (x, y), one pixel a motion: `lead` pixels,
// then, once `lead_shown` holds (the program has handled them), `last` more,
// ended as `ending` says. `pid` is the program's process.
void drag_right(Display *dpy, pid_t pid, int x, int y, int lead, int last,
                const std::function<bool()> &lead_shown, drag_ending ending);

// A drag from root (x, y) through `path` (offsets from there, one motion
// each, 1 ms apart, as from a 1 kHz mouse), with the program stopped for the
// whole of it: from before the press until 50 ms after the release. Let go
// at once after the last motion, or held still hold_s seconds first.
void drag_stopped(Display *dpy, pid_t pid, int x, int y, const std::vector<glm::ivec2> &path,
                  double hold_s);

#endif
