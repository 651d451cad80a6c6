// Input handled late, for the end-to-end tests (see late_input.h).
#include "late_input.h"

#include <gtest/gtest.h>
#include <signal.h>


#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// The drag's last motion, to root (x, y), and the release: at once (a
// flick), or held still hold_s seconds first.
void end_drag(Display *dpy, int x, int y, double hold_s) {
  if (hold_s > 0) {
    // Synced, so the server has stamped the motion before the hold begins.
    xharness::move_to(dpy, x, y);
    xharness::sleep_s(hold_s);
    xharness::button(dpy, 1, false);
  } else {
    // In one request batch: the server stamps both at once.
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
  }
}

}  // namespace

// A pid of 0 or less would signal a whole group, or every process.
bool stop_process(pid_t pid, double timeout_s) {
  if (pid <= 0) return false;
  kill(pid, SIGSTOP);
  return wait_stopped(pid, timeout_s);
}

bool wait_stopped(pid_t pid, double timeout_s) {
  return pid > 0 &&
         xharness::wait_until([&] { return xharness::process_state(pid) == 'T'; }, timeout_s, 0.001);
}

void continue_process(pid_t pid) {
  if (pid > 0) kill(pid, SIGCONT);
}

void drag_right(Display *dpy, pid_t pid, int x, int y, int lead, int last,
                const std::function<bool()> &lead_shown, drag_ending ending) {
  constexpr double step_s = 0.005;
  xharness::move_to(dpy, x, y);
  xharness::button(dpy, 1, true);
  for (int i = 1; i <= lead; ++i) {
    xharness::sleep_s(step_s);
    xharness::move_to(dpy, x + i, y);
  }
  xharness::patience showing(pid);
  EXPECT_TRUE(xharness::wait_until(lead_shown, showing))
      << "the drag's first motions did not show: " << showing.why();
  if (ending.stalled) {
    EXPECT_TRUE(stop_process(pid)) << "the program did not stop";
  }
  for (int i = lead + 1; i < lead + last; ++i) {
    xharness::sleep_s(step_s);
    xharness::move_to(dpy, x + i, y);
  }
  xharness::sleep_s(step_s);
  end_drag(dpy, x + lead + last, y, ending.hold_s);
  if (ending.stalled) {
    xharness::sleep_s(0.05);
    continue_process(pid);
  }
}

void drag_stopped(Display *dpy, pid_t pid, int x, int y, const std::vector<glm::ivec2> &path,
                  double hold_s) {
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(stop_process(pid)) << "the program did not stop";
  xharness::move_to(dpy, x, y);
  xharness::button(dpy, 1, true);
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    xharness::sleep_s(0.001);
    xharness::move_to(dpy, x + path[i].x, y + path[i].y);
  }
  xharness::sleep_s(0.001);
  end_drag(dpy, x + path.back().x, y + path.back().y, hold_s);
  xharness::sleep_s(0.05);
  continue_process(pid);
}
