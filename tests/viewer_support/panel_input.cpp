// Panel input and read-back for the end-to-end tests.
#include "panel_input.h"

#include <gtest/gtest.h>

#include <cmath>

float zoom_of(const viewer_session &v) { return v.memory().floats("user_offset", 3)[2]; }

std::vector<float> rotation_of(const viewer_session &v) {
  return v.memory().floats("user_rotation", 16);
}

void expect_rotation(const std::vector<float> &seen, const std::vector<float> &expected) {
  ASSERT_EQ(seen.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5) << "element " << i;
}

void drag_in_panel(viewer_session &v, int x, int y, const std::vector<glm::ivec2> &offsets,
                   double step_delay_s, double pause_before_release_s) {
  Display *dpy = v.dpy();
  xharness::move_to(dpy, v.panel_root_x(x), v.panel_root_y(y));
  const xharness::Held pressed(dpy, {}, {1});
  for (glm::ivec2 o : offsets) {
    xharness::sleep_s(step_delay_s);
    xharness::move_to(dpy, v.panel_root_x(x + o.x), v.panel_root_y(y + o.y));
  }
  xharness::sleep_s(pause_before_release_s);
}

std::vector<glm::ivec2> straight(int dx, int dy, int steps) {
  std::vector<glm::ivec2> out;
  for (int i = 1; i <= steps; ++i) out.push_back({dx * i / steps, dy * i / steps});
  return out;
}

void click_panel(viewer_session &v, int x, int y) {
  xharness::click(v.dpy(), v.panel_root_x(x), v.panel_root_y(y));
}

float zoom_near(const viewer_session &v, float expected, float tolerance) {
  xharness::wait_until([&] { return std::abs(zoom_of(v) - expected) <= tolerance; }, 10.0);
  return zoom_of(v);
}

std::vector<float> rotation_near(const viewer_session &v, const std::vector<float> &expected) {
  const auto close = [&] {
    const std::vector<float> r = rotation_of(v);
    for (size_t i = 0; i < 16; ++i)
      if (std::abs(r[i] - expected[i]) > 1e-5f) return false;
    return true;
  };
  xharness::wait_until(close, 10.0);
  return rotation_of(v);
}
