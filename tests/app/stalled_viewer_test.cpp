// A flick of the "Rotacao" ball is judged by when the hand moved, not by
// when the viewer got round to the events: with the viewer's process stopped
// (SIGSTOP) across the end of a drag, it handles the drag's last motion and
// the release together, late, yet a ball held still before it was let go
// stays put and a ball let go while moving spins, by its last drag step at
// every pass.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "viewer_support/ball_model.h"
#include "viewer_support/late_drag.h"
#include "viewer_support/late_input.h"
#include "viewer_support/panel_geometry.h"
#include "viewer_support/panel_input.h"
#include "viewer_support/spin_meter.h"
#include "viewer_support/viewer_session.h"

namespace {

using namespace panel_geometry;

using late_drag::lead, late_drag::last, late_drag::vertical, late_drag::last_step;

struct ending_case {
  const char *name;
  drag_ending ending;
  bool spins;
};

void PrintTo(const ending_case &c, std::ostream *os) { *os << c.name; }

class StalledViewer : public ::testing::TestWithParam<ending_case> {};

TEST_P(StalledViewer, JudgesTheReleaseByWhenTheHandMoved) {
  const ending_case c = GetParam();
  viewer_session viewer;
  const std::vector<float> led = ball_model::as_floats(ball_model::turn_for_drag(lead, 0));
  const glm::dmat4 dragged = ball_model::turn_for_drag(lead + last, 0);
  drag_right(viewer.dpy(), viewer.process().pid(), viewer.panel_root_x(ball_x),
             viewer.panel_root_y(ball_y), lead, last, [&] { return rotation_is(viewer, led); },
             c.ending);
  if (!c.spins) {
    // The drag's last motion is handled first, then the release. A resize
    // sent after it shows; once it has, the release has been handled, and
    // the ball must hold still across frames.
    expect_rotation(rotation_near(viewer, ball_model::as_floats(dragged)), ball_model::as_floats(dragged));
    viewer.resize(500, 520);
    for (int i = 0; i < 2; ++i) {
      const std::vector<float> before = rotation_of(viewer);
      ASSERT_TRUE(viewer.wait_frames(3));
      expect_rotation(rotation_of(viewer), before);
    }
    expect_rotation(rotation_of(viewer), ball_model::as_floats(dragged));
    return;
  }
  // From where the drag's last motion left it.
  damage_counter scene = viewer.scene_frames();
  const spin_meter::run run = spin_meter::follow(viewer, scene, dragged, vertical, last_step, 300, 60.0);
  std::printf("%s\n", run.summary().c_str());
  ASSERT_TRUE(run.started) << "a ball let go while moving should spin";
  EXPECT_GE(run.first_steps, 1);
  EXPECT_LT(run.first_residual, 1e-4) << "the first pass turned by another step";
  EXPECT_GE(run.frames, 300) << "the scene stopped drawing";
  EXPECT_LT(run.worst_residual, 1e-4) << "a pass turned by another step";
  EXPECT_TRUE(spin_meter::one_step_a_pass(run)) << "not one step a pass: " << run.summary();
  EXPECT_LT(run.worst_off_axis, 1e-5) << "turned about another axis";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, StalledViewer,
    ::testing::Values(ending_case{"held_still_400ms_then_let_go_while_stopped", {0.4, true}, false},
                      ending_case{"flicked_while_stopped", {0.0, true}, true},
                      ending_case{"held_still_400ms_then_let_go", {0.4, false}, false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
