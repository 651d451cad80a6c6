// The "Rotacao" ball left spinning for thousands of frames (at least 3000):
// it turns by its last drag step at every one of them, what it writes stays
// a pure rotation, a press on the ball stops it after a whole step, and the
// picture then is the scene drawn at the matrix read back (nothing drifted,
// in scale or otherwise: the origin sphere keeps its size).
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdio>

#include "viewer_support/ball_model.h"
#include "viewer_support/panel_geometry.h"
#include "viewer_support/spin_meter.h"
#include "viewer_support/viewer_session.h"
#include "reliability.h"

namespace {

using panel_geometry::ball_x;
using panel_geometry::ball_y;

TEST(LongSpin, StaysAPureRotationAndKeepsTheSceneAsDrawnUntilPressed) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const process_memory memory = viewer.memory();
  const auto rotation = [&] { return memory.floats("user_rotation", 16); };

  // The scene's frames from before the flick (see spin_meter::follow).
  damage_counter scene = viewer.scene_frames();
  // A flick to the right with Ctrl held turns about the vertical axis only.
  // Its last motion goes from 9 to 10 pixels right of the centre, and that
  // step is the one the ball keeps turning by, once per frame.
  xharness::drag(dpy, viewer.panel_root_x(ball_x), viewer.panel_root_y(ball_y),
                 viewer.panel_root_x(ball_x + 10), viewer.panel_root_y(ball_y), 10, 1,
                 {XK_Control_L}, 0.01);
  const glm::dvec3 vertical(0, 1, 0);
  const glm::dmat4 at_release = ball_model::turn_for_drag(10, 0);
  const double step = spin_meter::angle_about(
      glm::dmat3(at_release * glm::inverse(ball_model::turn_for_drag(9, 0))), vertical);

  // Read over the frames (see spin_meter.h for how a pass is told): each
  // turn between reads whole steps, as many as the frames drawn meanwhile.
  constexpr int frames = 3000;
  const spin_meter::run run =
      spin_meter::follow(viewer, scene, at_release, vertical, step, frames, 300.0);
  std::printf("%s\n", run.summary().c_str());
  ASSERT_EQ(spin_meter::spin_fault(run, frames), "") << run.summary();
  EXPECT_EQ(reliability::rotation_fault(run.last), "");

  // A press on the ball stops it: wait until its matrix holds across a few
  // frames (a turn at every one while it spins), then make sure it stays.
  xharness::click(dpy, viewer.panel_root_x(ball_x), viewer.panel_root_y(ball_y));
  std::vector<float> stopped;
  xharness::patience stopping = viewer.patience();
  xharness::wait_until(
      [&] {
        stopped = spin_meter::read_rotation(viewer);
        viewer.wait_frames(3);
        return rotation() == stopped;
      },
      stopping);
  ASSERT_TRUE(viewer.wait_frames(20)) << "the viewer stopped drawing";
  EXPECT_EQ(rotation(), stopped) << "still turning after a press on the ball";
  EXPECT_EQ(reliability::rotation_fault(stopped), "");
  long steps = 0;
  EXPECT_LT(spin_meter::off_whole_steps(run.last, stopped, vertical, step, &steps), 1e-4)
      << "the last pass before the press turned by another step";
  // After thousands of steps the picture is still the scene at the matrix
  // the ball holds.
  EXPECT_TRUE(same_picture(viewer.scene_area(), reference_scene(500, 500, 0, stopped),
                           current_test_name() + "-stopped", turned_scene_tolerance));
}

}  // namespace
