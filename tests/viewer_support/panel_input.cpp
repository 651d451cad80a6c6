// Panel input and read-back for the end-to-end tests.
#include "panel_input.h"

#include <gtest/gtest.h>

#include <cmath>

float zoom_of(const viewer_session &v) { return v.memory().floats("user_offset", 3)[2]; }

std::vector<float> rotation_of(const viewer_session &v) {
  return v.memory().floats("user_rotation", 16);
}

// A wrong count ends only this helper, before any element is read, and the calling test runs on.
// `expected` must hold 16 floats, as its size is not checked.
void expect_rotation(const std::vector<float> &seen, const std::vector<float> &expected) {
  ASSERT_EQ(seen.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5) << "element " << i;
}

void drag_in_panel(viewer_session &v, int x, int y, const std::vector<glm::ivec2> &offsets,
                   const std::function<bool()> &handled, bool at_rest, double step_delay_s) {
  const auto to_root = [&](int px, int py) { return glm::ivec2(v.panel_root_x(px), v.panel_root_y(py)); };
  xharness::patience waiting = v.patience();
  drag_in_panel(v.dpy(), to_root, x, y, offsets, handled, &waiting, at_rest, step_delay_s);
}

void drag_in_panel(Display *dpy, const std::function<glm::ivec2(int x, int y)> &to_root, int x, int y,
                   const std::vector<glm::ivec2> &offsets, const std::function<bool()> &handled,
                   xharness::patience *waiting, bool at_rest, double step_delay_s) {
  const glm::ivec2 start = to_root(x, y);
  xharness::move_to(dpy, start.x, start.y);
  // Button 1 stays down for the lifetime of `pressed`, so both waits below happen before the
  // release at the end of the function.
  const xharness::held pressed(dpy, {}, {1});
  for (glm::ivec2 o : offsets) {
    xharness::sleep_s(step_delay_s);
    // Each offset counts from the press point, not from the previous motion.
    const glm::ivec2 at = to_root(x + o.x, y + o.y);
    xharness::move_to(dpy, at.x, at.y);
  }
  // A `handled` given without a `waiting` fails the test here instead of dereferencing null.
  if (handled) {
    EXPECT_TRUE(waiting && xharness::wait_until(handled, *waiting))
        << "the drag's last motion did not show: " << (waiting ? waiting->why() : "no wait was given");
  }
  constexpr double rest_slack_s = 0.1 + 0.05;  // the toolkit's 100 ms, and a margin
  if (at_rest) xharness::sleep_s(rest_slack_s);
}

std::vector<glm::ivec2> straight(int dx, int dy, int steps) {
  std::vector<glm::ivec2> out;
  // Multiplying before dividing keeps the rounding from adding up and makes the last offset
  // exactly (dx, dy): 10 pixels in 4 steps give 2, 5, 7, 10. With `steps` at 0 or below the list
  // is empty.
  for (int i = 1; i <= steps; ++i) out.push_back({dx * i / steps, dy * i / steps});
  return out;
}

void click_panel(viewer_session &v, int x, int y) {
  xharness::click(v.dpy(), v.panel_root_x(x), v.panel_root_y(y));
}

bool zoom_is(const viewer_session &v, float expected, float tolerance) {
  return std::abs(zoom_of(v) - expected) <= tolerance;
}

bool rotation_is(const viewer_session &v, const std::vector<float> &expected) {
  const std::vector<float> r = rotation_of(v);
  for (size_t i = 0; i < 16; ++i)
    if (std::abs(r[i] - expected[i]) > 1e-5f) return false;
  return true;
}

float zoom_near(const viewer_session &v, float expected, float tolerance) {
  xharness::patience p = v.patience();
  // The wait's result is dropped on purpose: after a timeout the caller's own check fails on the
  // value actually read.
  xharness::wait_until([&] { return zoom_is(v, expected, tolerance); }, p);
  return zoom_of(v);
}

std::vector<float> rotation_near(const viewer_session &v, const std::vector<float> &expected) {
  xharness::patience p = v.patience();
  xharness::wait_until([&] { return rotation_is(v, expected); }, p);
  // This is a fresh read, not the one that matched, so a ball still turning may have moved on in
  // between.
  return rotation_of(v);
}
