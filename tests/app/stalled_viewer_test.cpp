// A flick of the "Rotacao" ball is judged by when the hand moved, not by
// when the viewer got round to the events: with the viewer's process stopped
// (SIGSTOP) across the end of a drag, it handles the drag's last motion and
// the release together, late, yet a ball held still before it was let go
// stays put and a ball let go while moving spins, by its last drag step at
// every pass. So too for drags of several hundred motions, with the viewer
// stopped throughout, that come back over the pixels they went through.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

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

// Once the drag has left the ball at `dragged` and it was let go at rest.
// The viewer handles the drag's motions, then the release, then a resize
// sent after them: once the resize shows, the release has been handled, and
// the ball must be at `dragged` and hold still across frames. (Not waited
// for as the ball reaching `dragged`: a drag that comes back over its
// pixels passes through it on the way, long before its end.)
void expect_held_still(viewer_session &viewer, const glm::dmat4 &dragged) {
  viewer.resize(500, 520);
  expect_rotation(rotation_of(viewer), ball_model::as_floats(dragged));
  for (int i = 0; i < 2; ++i) {
    const std::vector<float> before = rotation_of(viewer);
    ASSERT_TRUE(viewer.wait_frames(3));
    expect_rotation(rotation_of(viewer), before);
  }
  expect_rotation(rotation_of(viewer), ball_model::as_floats(dragged));
}

// Once the drag has left the ball at `dragged` and it was let go while
// moving: it spins by `step` about `axis` at every pass, from there.
// `scene` counts the scene's frames from before the release.
void expect_spin(viewer_session &viewer, damage_counter &scene, const glm::dmat4 &dragged,
                 glm::dvec3 axis, double step) {
  const spin_meter::run run = spin_meter::follow(viewer, scene, dragged, axis, step, 300, 60.0);
  std::printf("%s\n", run.summary().c_str());
  EXPECT_EQ(spin_meter::spin_fault(run, 300), "") << run.summary();
}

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
  damage_counter scene = viewer.scene_frames();
  drag_right(viewer.dpy(), viewer.process().pid(), viewer.panel_root_x(ball_x),
             viewer.panel_root_y(ball_y), lead, last, [&] { return rotation_is(viewer, led); },
             c.ending);
  if (c.spins)
    expect_spin(viewer, scene, dragged, vertical, last_step);
  else
    expect_held_still(viewer, dragged);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, StalledViewer,
    ::testing::Values(ending_case{"held_still_400ms_then_let_go_while_stopped", {0.4, true}, false},
                      ending_case{"flicked_while_stopped", {0.0, true}, true},
                      ending_case{"held_still_400ms_then_let_go", {0.4, false}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A long drag along one axis through the ball's centre, in straight legs of
// one-pixel motions (window pixels, y down), each leg starting where the
// last ended. Its turns add up, so it leaves the ball where a short drag to
// its end would; let go while moving, the ball keeps the turn between the
// drag's last two pixels.
struct long_drag_case {
  const char *name;
  std::vector<glm::ivec2> legs;  // all along x or all along y
  int repeat;                    // the legs, this many times
  glm::ivec2 then;               // and one more leg
  double hold_s;                 // 0: flicked
};

void PrintTo(const long_drag_case &c, std::ostream *os) { *os << c.name; }

std::vector<glm::ivec2> path_of(const long_drag_case &c) {
  std::vector<glm::ivec2> legs;
  for (int r = 0; r < c.repeat; ++r) legs.insert(legs.end(), c.legs.begin(), c.legs.end());
  legs.push_back(c.then);
  std::vector<glm::ivec2> path;
  glm::ivec2 at(0, 0);
  for (const glm::ivec2 leg : legs) {
    const glm::ivec2 one = glm::sign(leg);
    for (int i = 0; i < std::abs(leg.x + leg.y); ++i) path.push_back(at += one);
  }
  return path;
}

// The turn for a drag from the centre to window offset `at` (y down) along
// one axis.
glm::dmat4 turn_to(glm::ivec2 at) { return ball_model::turn_for_drag(at.x, -at.y); }

class StalledLongDrag : public ::testing::TestWithParam<long_drag_case> {};

TEST_P(StalledLongDrag, IsJudgedByItsOwnLastMotionAndRelease) {
  const long_drag_case &c = GetParam();
  const std::vector<glm::ivec2> path = path_of(c);
  ASSERT_GE(path.size(), 299u) << "several hundred motions";
  viewer_session viewer;
  damage_counter scene = viewer.scene_frames();
  drag_stopped(viewer.dpy(), viewer.process().pid(), viewer.panel_root_x(ball_x),
               viewer.panel_root_y(ball_y), path, c.hold_s);
  const glm::dmat4 dragged = turn_to(path.back());
  if (c.hold_s > 0) {
    expect_held_still(viewer, dragged);
    return;
  }
  // The turn between the last two pixels, about the drag's axis, turned to
  // be a positive step.
  glm::dvec3 axis = path.back().x != 0 ? glm::dvec3(0, 1, 0) : glm::dvec3(-1, 0, 0);
  double step = spin_meter::angle_about(
      glm::dmat3(dragged * glm::inverse(turn_to(path[path.size() - 2]))), axis);
  if (step < 0) axis = -axis, step = -step;
  // The drag began a step on from its end, the way the ball spins: the spin
  // is followed once the viewer, going on, has taken the drag's first
  // motion, after which its turns up to the release are the other way.
  ASSERT_TRUE(xharness::wait_until(
      [&] { return !rotation_is(viewer, ball_model::as_floats(glm::dmat4(1.0))); }, 10.0, 0.001))
      << "the viewer took none of the drag";
  expect_spin(viewer, scene, dragged, axis, step);
}

// Right is +x, up is -y. Each comes back over its own pixels, ending one
// pixel from the centre, where it began.
INSTANTIATE_TEST_SUITE_P(
    Shapes, StalledLongDrag,
    ::testing::Values(
        long_drag_case{"out_and_back_held_400ms", {{150, 0}}, 1, {-149, 0}, 0.4},
        long_drag_case{"out_and_back_flicked", {{150, 0}}, 1, {-149, 0}, 0.0},
        long_drag_case{"back_and_forth_held_400ms", {{100, 0}, {-100, 0}}, 2, {1, 0}, 0.4},
        long_drag_case{"wiggle_on_two_pixels_held_400ms", {{1, 0}, {-1, 0}}, 150, {1, 0}, 0.4},
        long_drag_case{"wiggle_on_two_pixels_flicked", {{1, 0}, {-1, 0}}, 150, {1, 0}, 0.0},
        long_drag_case{"up_and_down_held_400ms", {{0, -150}}, 1, {0, 149}, 0.4},
        long_drag_case{"up_and_down_flicked", {{0, -150}}, 1, {0, 149}, 0.0}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
