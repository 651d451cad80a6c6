// The "Rotacao" ball left spinning for thousands of frames: what it writes
// stays a pure rotation, a press on the ball stops it, and the picture then
// is the scene drawn at the matrix read back (nothing drifted, in scale or
// otherwise: the origin sphere keeps its size).
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "viewer_support/ball_model.h"
#include "viewer_support/panel_geometry.h"
#include "viewer_support/viewer_session.h"
#include "reliability.h"

namespace {

using panel_geometry::ball_x;
using panel_geometry::ball_y;

glm::dmat4 as_matrix(const std::vector<float> &m) {
  glm::dmat4 out;
  for (int i = 0; i < 16; ++i) glm::value_ptr(out)[i] = m[size_t(i)];
  return out;
}

// The angle of the turn from b to a, in radians.
double angle_between(const glm::dmat4 &a, const glm::dmat4 &b) {
  const glm::dmat3 d = glm::dmat3(a) * glm::transpose(glm::dmat3(b));
  return std::acos(std::clamp((d[0][0] + d[1][1] + d[2][2] - 1.0) / 2.0, -1.0, 1.0));
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST(LongSpin, StaysAPureRotationAndKeepsTheSceneAsDrawnUntilPressed) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const process_memory memory = viewer.memory();
  const auto rotation = [&] { return memory.floats("user_rotation", 16); };

  // A flick to the right with Ctrl held turns about the vertical axis only.
  // Its last motion goes from 9 to 10 pixels right of the centre, and that
  // step is the one the ball keeps turning by, once per frame.
  xharness::drag(dpy, viewer.panel_root_x(ball_x), viewer.panel_root_y(ball_y),
                 viewer.panel_root_x(ball_x + 10), viewer.panel_root_y(ball_y), 10, 1,
                 {XK_Control_L}, 0.01);
  const glm::dmat4 step =
      ball_model::turn_for_drag(10, 0) * glm::inverse(ball_model::turn_for_drag(9, 0));
  const double step_angle = angle_between(step, glm::dmat4(1.0));

  const auto start = std::chrono::steady_clock::now();
  std::vector<float> last = rotation();
  double turned = 0;  // radians, summed between reads
  int reads = 0;
  while (turned / step_angle < 4000 && seconds_since(start) < 15.0) {
    xharness::sleep_s(0.01);
    const std::vector<float> r = rotation();
    ++reads;
    ASSERT_EQ(reliability::rotation_fault(r), "")
        << "after about " << turned / step_angle << " steps";
    turned += angle_between(as_matrix(r), as_matrix(last));
    last = r;
  }
  std::printf("steps run: about %.0f (%.1f rad turned at %.5f rad a step) in %.1f s; %d reads\n",
              turned / step_angle, turned, step_angle, seconds_since(start), reads);
  ASSERT_GT(turned, 10 * step_angle) << "the ball did not spin";

  // A press on the ball stops it: wait until its matrix holds across a few
  // frames (a turn at every one while it spins), then make sure it stays.
  xharness::click(dpy, viewer.panel_root_x(ball_x), viewer.panel_root_y(ball_y));
  std::vector<float> stopped;
  xharness::wait_until(
      [&] {
        stopped = rotation();
        viewer.wait_frames(3);
        return rotation() == stopped;
      },
      10.0);
  ASSERT_TRUE(viewer.wait_frames(20)) << "the viewer stopped drawing";
  EXPECT_EQ(rotation(), stopped) << "still turning after a press on the ball";
  EXPECT_EQ(reliability::rotation_fault(stopped), "");
  // After thousands of steps the picture is still the scene at the matrix
  // the ball holds.
  EXPECT_TRUE(same_picture(viewer.scene_area(), reference_scene(500, 500, 0, stopped),
                           current_test_name() + "-stopped", turned_scene_tolerance));
}

}  // namespace
