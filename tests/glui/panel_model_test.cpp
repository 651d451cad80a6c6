// The panel model as the viewer builds it ("Rotacao" ball, column break,
// "Zoom" Z translation at speed 0.02, spin 1.0): live variables, drags,
// buttons, spin start/run/stop rules, focus, keys, bad input, and a long
// spin staying a pure rotation.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <ostream>

#include "core/panel_model.h"

namespace {

using namespace glui_core;

// Absolute tolerance for rotation and axis comparisons, wide enough for float rounding in a few
// quaternion products.
constexpr float tol = 1e-5f;
const modifiers none;
// The flags are positional: shift, ctrl, alt.
const modifiers shift{true, false, false};
const modifiers ctrl{false, true, false};
const modifiers alt{false, false, true};

// Centre pixels of the controls' active squares (window pixels, y down).
constexpr int ball_x = 32, ball_y = 31;  // square at (7, 6)
// The square's corner plus 25 pixels, half its side: 65 + 25 = 90 and 6 + 25 = 31.
constexpr int zoom_x = 90, zoom_y = 31;  // square at (65, 6)
constexpr int empty_x = 300, empty_y = 40;

// The model keeps the addresses of rotation and zoom and writes through them, so a copy of this
// struct would still drive the original's variables. The order of creation matters: several tests
// rely on the ball being control 0 and the translation control 1.
struct viewer_panel {
  panel_model p;
  float rotation[16];
  float zoom = 0.0f;
  int ball, translation;
  viewer_panel() {
    // No entry of a rotation matrix can be -7, so a slot the model failed to write stands out.
    for (float &f : rotation) f = -7.0f;
    ball = p.add_rotation("Rotacao", 46, rotation);
    p.set_spin(ball, 1.0f);
    // Starts the second column, which puts the zoom's square to the right of the ball's, where
    // zoom_x expects it.
    p.add_column(false);
    translation = p.add_translation_z("Zoom", 32, &zoom);
    p.set_speed(translation, 0.02f);
  }
  // The quaternion the model holds, as against the matrix it writes to the live variable;
  // expect_live_is compares the two.
  glm::quat ball_rotation() const { return p.controls()[ball].rotation; }

  // Drags the ball right by 10-pixel steps, 10 ms apart, from t = 0, and
  // lets go `hold_ms` after the last motion.
  void flick(time_ms hold_ms = 10) {
    // Two motions, so that the last step runs from one moved position to another. With the default
    // hold the release comes at 30, which is 10 ms after the last motion.
    p.press(mouse_button::left, ball_x, ball_y, none);
    p.motion(ball_x + 10, ball_y, 10);
    p.motion(ball_x + 20, ball_y, 20);
    p.release(mouse_button::left, 20 + hold_ms);
  }
};

// The step the flick's last motion made.
glm::quat flick_step() {
  // In the square's own coordinates: the first motion is at 32 + 10 - 7 = 35 and the second at 45,
  // both at height 31 - 6 = 25, the middle, where the direction of y makes no difference.
  return drag_step(sphere_point({35, 25}), sphere_point({45, 25}));
}

// A quaternion and its negative are the same rotation, so the dot product of equal rotations may
// be 1 or -1; hence the absolute value.
void expect_same_rotation(glm::quat a, glm::quat b, float eps = tol) {
  EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, eps);
}

// Fails when the live variable and the model's quaternion drift apart, as when a change is made
// but not written out.
void expect_live_is(const float *live, glm::quat q) {
  float m[16];
  to_matrix(q, m);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(live[i], m[i]) << i;
}

// Checks that the upper 3x3 part has unit, mutually perpendicular columns, and that the rest is
// exactly that of an identity matrix.
void expect_pure_rotation(const float *m, float eps) {
  // A failed ASSERT leaves this helper but not the calling test.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(m[i]));
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      // Entries 4a to 4a + 2 are column a in OpenGL's column-major order. A column dotted with
      // itself must give 1, and with another 0.
      float dot = 0;
      for (int k = 0; k < 3; ++k) dot += m[4 * a + k] * m[4 * b + k];
      EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, eps) << a << "," << b;
    }
  // Entries 3, 7 and 11 are the bottom row and 12 to 14 the translation. They are compared
  // exactly, since turning a ball gives no reason for even a rounding error there.
  EXPECT_EQ(m[3], 0.0f);
  EXPECT_EQ(m[7], 0.0f);
  EXPECT_EQ(m[11], 0.0f);
  EXPECT_EQ(m[12], 0.0f);
  EXPECT_EQ(m[13], 0.0f);
  EXPECT_EQ(m[14], 0.0f);
  EXPECT_EQ(m[15], 1.0f);
}

// ---------------------------------------------------------------- creation

TEST(Creation, BallWritesIdentityTranslationKeepsItsVariable) {
  // The constructor filled the array with -7, so finding the identity here proves that adding the
  // ball wrote it.
  viewer_panel v;
  expect_live_is(v.rotation, glm::quat(1, 0, 0, 0));
  panel_model p;
  // A finite starting value is taken over as the control's value, while a NaN one counts as 0, or
  // later drags would add to NaN and stay there.
  float z = 2.5f, nan = NAN;
  const int a = p.add_translation_z("A", 10, &z);
  const int b = p.add_translation_z("B", 10, &nan);
  const int c = p.add_rotation("C", 10, nullptr);
  EXPECT_EQ(z, 2.5f);
  EXPECT_EQ(p.controls()[a].value, 2.5f);
  EXPECT_EQ(p.controls()[b].value, 0.0f);
  // A control without a variable still works.
  const rect r = p.layout().controls[c];
  // The layout gives the whole control's place; 25 pixels in from its corner lies inside the
  // active square.
  p.press(mouse_button::left, r.x + 25, r.y + 25, none);
  EXPECT_EQ(p.motion(r.x + 40, r.y + 10, 5).changed, c);
  EXPECT_EQ(p.active(), c);
}

// Controls as made, before set_spin or set_speed: a ball let go while moving
// does not spin (it does once spin is on), and the zoom moves 1 a pixel.
TEST(Creation, SpinIsOffAndSpeedIsOneUntilSet) {
  panel_model p;
  float rotation[16], zoom = 0;
  const int ball = p.add_rotation("Rotacao", 46, rotation);
  p.add_column(false);
  p.add_translation_z("Zoom", 32, &zoom);
  // Takes a start time so that the second flick carries on the same clock; both let go 10 ms after
  // their last motion, well within the rest limit.
  const auto flick = [&](time_ms t) {
    p.press(mouse_button::left, ball_x, ball_y, none);
    p.motion(ball_x + 10, ball_y, t + 10);
    p.motion(ball_x + 20, ball_y, t + 20);
    p.release(mouse_button::left, t + 30);
  };
  flick(0);
  EXPECT_FALSE(p.has_idle_work()) << "spins without set_spin";
  p.set_spin(ball, 1.0f);
  flick(100);
  EXPECT_TRUE(p.has_idle_work()) << "the same flick with spin on";

  // The ball is still spinning here; this press moves the focus to the zoom.
  p.press(mouse_button::left, zoom_x, zoom_y, none);
  // Seven pixels up at speed 1 gives exactly 7, so no tolerance is needed.
  p.motion(zoom_x, zoom_y - 7, 200);
  EXPECT_EQ(zoom, 7.0f);
}

// -------------------------------------------------------------- ball drags

TEST(BallDrag, EachMotionTurnsWritesAndRedraws) {
  viewer_panel v;
  // A press may move the focus, but it changes no value, so it reports no control as changed.
  EXPECT_EQ(v.p.press(mouse_button::left, ball_x, ball_y, none).changed, -1);
  for (int i = 1; i <= 3; ++i) {
    const outcome o = v.p.motion(ball_x + 5 * i, ball_y, i);
    EXPECT_EQ(o.changed, v.ball);
    EXPECT_TRUE(o.redraw);
    expect_live_is(v.rotation, v.ball_rotation());
  }
  // Dragging right turns what faces the viewer toward +x, about y.
  const glm::vec3 front = v.ball_rotation() * glm::vec3(0, 0, 1);
  // The 15 pixels dragged in total must show as a clear turn, not just as a nonzero one.
  EXPECT_GT(front.x, 0.2f);
  EXPECT_NEAR(front.y, 0.0f, tol);
  // Released 497 ms after the last motion, so the ball is at rest and no spin begins.
  EXPECT_EQ(v.p.release(mouse_button::left, 500).changed, -1);
}

// One drag with its modifiers and the axis the ball must turn about.
struct lock_case {
  const char *name;
  modifiers mods;
  int dx, dy;       // window pixels
  glm::vec3 axis;   // up to sign; zero: no turn
};

class BallLock : public ::testing::TestWithParam<lock_case> {};

// The modifiers are passed to press alone; motion takes none, so the lock has to be remembered for
// the whole drag.
TEST_P(BallLock, ModifiersAtThePressHoldTheAxis) {
  const lock_case &c = GetParam();
  viewer_panel v;
  v.p.press(mouse_button::left, ball_x, ball_y, c.mods);
  v.p.motion(ball_x + c.dx, ball_y + c.dy, 10);
  const glm::quat q = v.ball_rotation();
  const glm::vec3 axis(q.x, q.y, q.z);
  // The drag runs wholly along the direction the lock discards. The axis part of the quaternion is
  // then about zero and cannot be normalized, so the test ends here.
  if (c.axis == glm::vec3(0)) {
    EXPECT_NEAR(step_angle(q), 0.0f, tol);
    return;
  }
  EXPECT_GT(step_angle(q), 0.05f);
  // The same turn can be written with either sign of the axis, so the measured one is flipped to
  // point the expected way.
  const glm::vec3 n = glm::normalize(axis) * glm::sign(glm::dot(axis, c.axis));
  EXPECT_NEAR(n.x, c.axis.x, tol);
  EXPECT_NEAR(n.y, c.axis.y, tol);
  EXPECT_NEAR(n.z, c.axis.z, tol);
}

// Ctrl leaves the turn about y and Alt the turn about x. The diagonal (15, -12) therefore turns
// about y alone with Ctrl and about x alone with Alt, and a drag purely across the lock turns
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BallLock,
    ::testing::Values(lock_case{"ctrl_diagonal", ctrl, 15, -12, {0, 1, 0}},
                      lock_case{"ctrl_vertical", ctrl, 0, -20, {0, 0, 0}},
                      lock_case{"alt_diagonal", alt, 15, -12, {1, 0, 0}},
                      lock_case{"alt_horizontal", alt, 20, 0, {0, 0, 0}},
                      lock_case{"shift_is_free", shift, 15, 0, {0, 1, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// ----------------------------------------------------------------- spin

struct start_case {
  const char *name;
  // The factor applied to the step after each idle pass; 0 means no spin.
  float spin;
  // Time between the last motion and the release.
  time_ms hold_ms;
  bool spins;
};

class SpinStart : public ::testing::TestWithParam<start_case> {};

// The same flick with different holds and spin settings; a spin shows as idle work after the
// release.
TEST_P(SpinStart, OnlyAMovingReleaseWithSpinOnSpins) {
  const start_case &c = GetParam();
  viewer_panel v;
  v.p.set_spin(v.ball, c.spin);
  v.flick(c.hold_ms);
  EXPECT_EQ(v.p.has_idle_work(), c.spins);
}

// The limit is inclusive: a hold of 100 ms still counts as moving, 101 ms as at rest. A factor of
// 0.3 starts a spin just as 1.0 does, and differs in how quickly it dies away.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpinStart,
    ::testing::Values(start_case{"flick", 1.0f, 10, true},
                      start_case{"released_at_once", 1.0f, 0, true},
                      start_case{"held_100ms", 1.0f, 100, true},
                      start_case{"at_rest_101ms", 1.0f, 101, false},
                      start_case{"at_rest_long", 1.0f, 2000, false},
                      start_case{"spin_off", 0.0f, 10, false},
                      start_case{"any_other_value_is_on", 0.3f, 10, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The flick's motions and release as the adapter hands them on: GLUT's
// clock when each was handled and, where the platform has the window
// system's clock, how many motions came within the rest time before the
// release. A program that is busy handles them late, all at once; the
// window system's times tell how the hand moved.
struct timed_case {
  const char *name;
  modifiers mods;
  // These motions are also counted by the window system, so they must be told apart from the ones
  // that turned the ball.
  int still_after;  // motions turning nothing after the last that turned it
  // The time on GLUT's clock, then, where known, the number of motions within the rest time. With
  // the count left out, GLUT's clock decides.
  release_time release;  // the motions before it handled at 10, 20, ...
  bool spins;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const timed_case &c, std::ostream *os) { *os << c.name; }

class SpinStartTimed : public ::testing::TestWithParam<timed_case> {};

// When the release carries a count it overrides the clock: the ball spins if the recent motions
// reach back past the still ones to one that turned it.
TEST_P(SpinStartTimed, IsJudgedByWhenTheHandMovedWhereTheWindowSystemSays) {
  const timed_case &c = GetParam();
  viewer_panel v;
  v.p.press(mouse_button::left, ball_x, ball_y, c.mods);
  v.p.motion(ball_x + 10, ball_y, 10);
  v.p.motion(ball_x + 20, ball_y, 20);
  // Straight down: nothing turns with Ctrl held, which locks the ball to
  // the vertical axis.
  for (int i = 1; i <= c.still_after; ++i) v.p.motion(ball_x + 20, ball_y + i, 20 + 10 * i);
  v.p.release(mouse_button::left, c.release);
  EXPECT_EQ(v.p.has_idle_work(), c.spins);
}

// With {21, 0} the release is handled 1 ms after the last motion, yet no motion was recent, so no
// spin. With 3 still motions, a count of 4 includes the last turning one and spins; a count of 3
// does not, although 51 is just 31 ms after the turn at 20. Without a count, 25 - 20 = 5 ms spins
// and 900 - 20 = 880 ms does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpinStartTimed,
    ::testing::Values(timed_case{"held_then_handled_late_at_once", none, 0, {21, 0}, false},
                      timed_case{"moving_then_handled_late", none, 0, {900, 1}, true},
                      timed_case{"long_drag_moving_then_handled_late", none, 0, {900, 2}, true},
                      timed_case{"still_motions_after_then_moving", ctrl, 3, {900, 4}, true},
                      timed_case{"still_motions_after_the_turn_are_rest", ctrl, 3, {51, 3}, false},
                      timed_case{"no_window_clock_for_the_release", none, 0, {25}, true},
                      timed_case{"no_window_clock_held", none, 0, {900}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A motion that turns the ball by nothing: no change, nothing to draw, the
// variable left alone; and it is no motion to the rest rule.
struct zero_turn_case {
  const char *name;
  modifiers mods;
  // Where the first motion goes; it must turn the ball, so that there is a step a wrongly judged
  // release could spin with.
  glm::ivec2 turning;  // offset from the ball's centre, window pixels
  glm::ivec2 step;     // then moves on by this much, five times
};

void PrintTo(const zero_turn_case &c, std::ostream *os) { *os << c.name; }

class ZeroTurn : public ::testing::TestWithParam<zero_turn_case> {};

// Turns the ball once, then makes five moves that give no turn, and checks the result, the
// quaternion, the live variable and the rest rule.
TEST_P(ZeroTurn, ChangesNothingAndIsNoMotionToTheRestRule) {
  const zero_turn_case &c = GetParam();
  viewer_panel v;
  v.p.press(mouse_button::left, ball_x, ball_y, c.mods);
  ASSERT_EQ(v.p.motion(ball_x + c.turning.x, ball_y + c.turning.y, 10).changed, v.ball);
  const glm::quat turned = v.ball_rotation();
  // Overwrites the live variable behind the model's back; a later write, even of the same
  // rotation, would replace the marks.
  for (float &f : v.rotation) f = -7.0f;  // shows any write
  for (int i = 1; i <= 5; ++i) {
    const glm::ivec2 at = c.turning + c.step * i;
    // The moves come at 60, 110, 160, 210 and 260, so the last one coincides with the release and
    // would make it a moving one if it counted.
    const outcome o = v.p.motion(ball_x + at.x, ball_y + at.y, 10 + 50 * i);
    EXPECT_EQ(o.changed, -1) << i;
    EXPECT_FALSE(o.redraw) << i;
  }
  // Exact equality, since a zero turn must not even renormalize the quaternion into slightly
  // different bits.
  EXPECT_TRUE(v.ball_rotation() == turned);
  for (float f : v.rotation) ASSERT_EQ(f, -7.0f);
  // Let go 250 ms after the last motion that turned it: at rest.
  v.p.release(mouse_button::left, 260);
  EXPECT_FALSE(v.p.has_idle_work());
}

// With Ctrl the vertical part of a move is dropped, with Alt the horizontal part. Past the rim
// just the direction from the centre matters: (300, 0) and (400, 0) meet the ball at the same
// point, as do (-200, 200) and (-250, 250).
INSTANTIATE_TEST_SUITE_P(
    Cases, ZeroTurn,
    ::testing::Values(zero_turn_case{"ctrl_straight_down", ctrl, {10, 0}, {0, 8}},
                      zero_turn_case{"ctrl_straight_up", ctrl, {-10, 0}, {0, -8}},
                      zero_turn_case{"alt_straight_across", alt, {0, -10}, {7, 0}},
                      // Out past the rim, on along the same radius.
                      zero_turn_case{"out_past_the_rim", none, {300, 0}, {100, 0}},
                      zero_turn_case{"out_past_the_rim_aslant", none, {-200, 200}, {-50, 50}}),
    [](const auto &info) { return std::string(info.param.name); });

// The parameterized cases of this name run as Cases/SpinStart, so a filter of SpinStart.* selects
// just the plain tests. Here the release is prompt, but there is no step to repeat.
TEST(SpinStart, PressAndReleaseWithoutTravelDoesNotSpin) {
  viewer_panel v;
  v.p.press(mouse_button::left, ball_x, ball_y, none);
  v.p.motion(ball_x, ball_y, 5);  // a motion that does not move the ball
  v.p.release(mouse_button::left, 6);
  EXPECT_FALSE(v.p.has_idle_work());
}

// The large first turn does not count, since a spin repeats the last step. The release 5 ms later
// is in time, so the size of that step alone prevents the spin.
TEST(SpinStart, ANegligibleLastStepDoesNotSpin) {
  viewer_panel v;
  v.p.press(mouse_button::left, ball_x, ball_y, none);
  v.p.motion(ball_x + 20000, ball_y, 10);      // far out on the rim
  v.p.motion(ball_x + 20000, ball_y + 1, 20);  // ~0.006 degrees
  v.p.release(mouse_button::left, 25);
  EXPECT_FALSE(v.p.has_idle_work());
}

// With a factor of 1.0 the step keeps its size. It belongs to a pass, not to elapsed time:
// idle_step takes no clock.
TEST(SpinRun, TurnsByExactlyTheLastStepOnEveryPass) {
  viewer_panel v;
  v.flick();
  ASSERT_TRUE(v.p.has_idle_work());
  for (int pass = 0; pass < 20; ++pass) {
    const glm::quat before = v.ball_rotation();
    const outcome o = v.p.idle_step();
    EXPECT_EQ(o.changed, v.ball);
    EXPECT_TRUE(o.redraw);
    // New rotation times inverse of old leaves the turn this pass made, about the screen's fixed
    // axes, because steps are multiplied on the left.
    expect_same_rotation(v.ball_rotation() * glm::inverse(before), flick_step());
    expect_live_is(v.rotation, v.ball_rotation());
  }
  EXPECT_TRUE(v.p.has_idle_work());
}

// The first pass turns by the full flick step and each later one by half the pass before, until
// the next would fall below the negligible limit.
TEST(SpinRun, DampingShrinksEachPassUntilNegligible) {
  viewer_panel v;
  v.p.set_spin(v.ball, 0.5f);
  v.flick();
  float previous = -1;
  int passes = 0;
  // The cap on passes turns a spin that fails to die away into a failed check instead of an
  // endless loop.
  while (v.p.has_idle_work() && passes < 100) {
    const glm::quat before = v.ball_rotation();
    v.p.idle_step();
    const float turned = step_angle(v.ball_rotation() * glm::inverse(before));
    if (previous < 0)
      EXPECT_NEAR(turned, step_angle(flick_step()), 1e-4f);
    else
      EXPECT_NEAR(turned, previous * 0.5f, 1e-4f);
    // A pass that is made must be worth making: the limit is tested before turning, not after.
    EXPECT_GE(turned, glm::radians(negligible_step_deg));
    previous = turned;
    ++passes;
  }
  EXPECT_FALSE(v.p.has_idle_work());
  // The step that was not made would have been under the limit, so the spin did not stop early.
  EXPECT_LT(previous * 0.5f, glm::radians(negligible_step_deg));
  // Guards against a spin that ends so soon that the halving was hardly tested.
  EXPECT_GT(passes, 3);
  // A stopped ball's idle pass does nothing.
  const glm::quat still = v.ball_rotation();
  EXPECT_EQ(v.p.idle_step().changed, -1);
  EXPECT_TRUE(v.ball_rotation() == still);
}

// Something done to a panel whose ball is spinning, and whether the spin must end.
struct stop_case {
  const char *name;
  std::function<void(viewer_panel &)> action;
  bool stops;
};

class SpinStop : public ::testing::TestWithParam<stop_case> {};

// The assertion before the action makes sure there is a spin to stop; otherwise the stopping cases
// would pass for nothing.
TEST_P(SpinStop, StopsOnlyWhenItShould) {
  viewer_panel v;
  v.flick();
  ASSERT_TRUE(v.p.has_idle_work());
  GetParam().action(v);
  EXPECT_EQ(v.p.has_idle_work(), !GetParam().stops);
}

// The flick's press left the ball focused, so Space reaches it, Tab moves on to the zoom and
// Shift-Tab to no control. The 500 idle passes show that a factor of 1.0 does not wear the spin
// down.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpinStop,
    ::testing::Values(
        stop_case{"press_ball", [](viewer_panel &v) {
                    v.p.press(mouse_button::left, ball_x, ball_y, none);
                  }, true},
        stop_case{"press_zoom", [](viewer_panel &v) {
                    v.p.press(mouse_button::left, zoom_x, zoom_y, none);
                  }, true},
        stop_case{"press_empty_spot", [](viewer_panel &v) {
                    v.p.press(mouse_button::left, empty_x, empty_y, none);
                  }, true},
        stop_case{"space", [](viewer_panel &v) { v.p.key_press(key::space, none); }, true},
        stop_case{"reset", [](viewer_panel &v) { v.p.reset(v.ball); }, true},
        stop_case{"tab_away", [](viewer_panel &v) { v.p.key_press(key::tab, none); }, true},
        stop_case{"shift_tab_away", [](viewer_panel &v) { v.p.key_press(key::tab, shift); }, true},
        stop_case{"spin_off", [](viewer_panel &v) { v.p.set_spin(v.ball, 0); }, true},
        stop_case{"right_button", [](viewer_panel &v) {
                    v.p.press(mouse_button::other, ball_x, ball_y, none);
                    v.p.release(mouse_button::other, 50);
                  }, false},
        stop_case{"release_without_press", [](viewer_panel &v) {
                    v.p.release(mouse_button::left, 60);
                  }, false},
        stop_case{"motion_without_press", [](viewer_panel &v) {
                    v.p.motion(ball_x + 3, ball_y + 4, 70);
                  }, false},
        stop_case{"escape_and_others", [](viewer_panel &v) {
                    v.p.key_press(key::other, none);
                  }, false},
        stop_case{"idle_passes", [](viewer_panel &v) {
                    for (int i = 0; i < 500; ++i) v.p.idle_step();
                  }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SpinRun, AMillionStepsStayAPureRotation) {
  viewer_panel v;
  // Diagonally, so that the axis is not a coordinate axis.
  v.p.press(mouse_button::left, ball_x, ball_y, none);
  // The last step, 7 right and 8 up, is the one that gets repeated.
  v.p.motion(ball_x + 7, ball_y - 3, 10);
  v.p.motion(ball_x + 14, ball_y - 11, 20);
  v.p.release(mouse_button::left, 30);
  for (int i = 0; i < 1000000; ++i) v.p.idle_step();
  EXPECT_TRUE(v.p.has_idle_work());
  // A million quaternion products would let rounding errors build up unless the rotation is kept
  // at unit length, so the tolerance here is as tight as after a few steps.
  expect_pure_rotation(v.rotation, 1e-5f);
}

// A reset reports a change like a drag does. An index that is no ball, or out of range, reports
// none.
TEST(Reset, IdentityWrittenAndReported) {
  viewer_panel v;
  v.flick();
  const outcome o = v.p.reset(v.ball);
  EXPECT_EQ(o.changed, v.ball);
  EXPECT_TRUE(o.redraw);
  expect_live_is(v.rotation, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(v.p.reset(v.translation).changed, -1);  // not a ball
  EXPECT_EQ(v.p.reset(99).changed, -1);
}

// ------------------------------------------------------------------- zoom

struct zoom_case {
  const char *name;
  modifiers mods;
  int dx, dy;  // window pixels, y down
  float expected;
};

// Measures one drag from the press point to a single motion, starting at value 0.
class ZoomDrag : public ::testing::TestWithParam<zoom_case> {};

TEST_P(ZoomDrag, VerticalTravelTimesSpeedAndScale) {
  const zoom_case &c = GetParam();
  viewer_panel v;
  v.zoom = 0;
  EXPECT_EQ(v.p.press(mouse_button::left, zoom_x, zoom_y, c.mods).changed, -1);
  // The modifiers count at the press only.
  const outcome o = v.p.motion(zoom_x + c.dx, zoom_y + c.dy, 10);
  // Even a purely horizontal drag, which leaves the value at 0, reports the control as changed; an
  // arrow key without effect does not.
  EXPECT_EQ(o.changed, v.translation);
  // Relative tolerance for the values from 0.002 to 20, plus a small absolute part for the case
  // that expects 0.
  EXPECT_NEAR(v.zoom, c.expected, std::fabs(c.expected) * 1e-5f + 1e-7f);
  EXPECT_EQ(v.p.release(mouse_button::left, 20).changed, -1);
  EXPECT_NEAR(v.zoom, c.expected, std::fabs(c.expected) * 1e-5f + 1e-7f);
}

// Value = pixels up x 0.02 x scale, the scale being 100 with Shift, 0.01 with Ctrl and 1
// otherwise. Ten pixels up give 0.2, with Shift 20 and with Ctrl 0.002. Travel beyond the window
// still counts: 1000 pixels give 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomDrag,
    ::testing::Values(zoom_case{"up", none, 0, -10, 0.2f},
                      zoom_case{"down", none, 0, 25, -0.5f},
                      zoom_case{"shift", shift, 0, -10, 20.0f},
                      zoom_case{"ctrl", ctrl, 0, -10, 0.002f},
                      zoom_case{"shift_wins", {true, true, false}, 0, -10, 20.0f},
                      zoom_case{"alt_is_plain", alt, 0, -10, 0.2f},
                      zoom_case{"horizontal_ignored", none, 80, 0, 0.0f},
                      zoom_case{"diagonal_counts_vertical", none, -40, -5, 0.1f},
                      zoom_case{"far_outside", none, 0, -1000, 20.0f}),
    [](const auto &info) { return std::string(info.param.name); });

// The first drag leaves 50 x 0.02 = 1.0. The second press is 5 pixels lower, which must not move
// the value; travel counts from there, so 10 pixels down give 1.0 - 0.2 = 0.8.
TEST(ZoomDrag, ValueAtPressCarriesOverBetweenDrags) {
  viewer_panel v;
  v.p.press(mouse_button::left, zoom_x, zoom_y, none);
  v.p.motion(zoom_x, zoom_y - 50, 10);
  v.p.release(mouse_button::left, 20);
  v.p.press(mouse_button::left, zoom_x, zoom_y + 5, none);
  EXPECT_NEAR(v.zoom, 1.0f, 1e-6f);
  v.p.motion(zoom_x, zoom_y + 15, 30);
  EXPECT_NEAR(v.zoom, 0.8f, 1e-6f);
}

// ------------------------------------------------------ buttons and presses

TEST(Buttons, OtherButtonsNeitherStartNorDisturbADrag) {
  viewer_panel v;
  // Right, middle and wheel buttons alone change nothing.
  EXPECT_EQ(v.p.press(mouse_button::other, zoom_x, zoom_y, none).redraw, false);
  // These buttons do not move the focus either.
  EXPECT_EQ(v.p.active(), -1);
  EXPECT_EQ(v.p.motion(zoom_x, zoom_y - 10, 5).changed, -1);
  EXPECT_EQ(v.p.release(mouse_button::other, 6).changed, -1);
  EXPECT_EQ(v.zoom, 0.0f);
  // During a left drag they are ignored.
  v.p.press(mouse_button::left, zoom_x, zoom_y, none);
  // Pressed over the ball while the zoom is dragged: neither the focus nor the drag may jump to
  // the ball.
  v.p.press(mouse_button::other, ball_x, ball_y, none);
  v.p.release(mouse_button::other, 7);
  v.p.motion(zoom_x, zoom_y - 10, 8);
  EXPECT_NEAR(v.zoom, 0.2f, 1e-6f);
  EXPECT_EQ(v.p.active(), v.translation);
  EXPECT_TRUE(v.p.dragging());
}

TEST(Buttons, RepeatedPressStartsAfreshAndReleaseWithoutPressDoesNothing) {
  viewer_panel v;
  EXPECT_EQ(v.p.release(mouse_button::left, 1).changed, -1);
  v.p.press(mouse_button::left, zoom_x, zoom_y, none);
  v.p.motion(zoom_x, zoom_y - 10, 2);
  // The first drag left 0.2. Starting afresh from here, 10 pixels up add another 0.2, giving 0.4;
  // measured from the old press point it would be 10 pixels down, or -0.2.
  v.p.press(mouse_button::left, zoom_x, zoom_y + 20, none);  // no release
  v.p.motion(zoom_x, zoom_y + 10, 3);
  EXPECT_NEAR(v.zoom, 0.4f, 1e-6f);
  v.p.release(mouse_button::left, 4);
  // A second release finds no drag to end and must leave things as they are.
  v.p.release(mouse_button::left, 5);
  EXPECT_FALSE(v.p.dragging());
}

TEST(Presses, FocusTheControlUnderThePointerOrNone) {
  viewer_panel v;
  // One panel takes these presses in order, so each redraw flag depends on the row before: the
  // second press hits the control already focused and needs no redraw, while going from the zoom
  // to the gap drops the focus and does.
  const struct {
    int x, y, active;
    bool redraw;
  } steps[] = {{ball_x, ball_y, 0, true},   {ball_x, 70, 0, false},  // label
               {zoom_x, 70, 1, true},       {64, 31, -1, true},      // gap
               {zoom_x, zoom_y, 1, true},   {empty_x, empty_y, -1, true}};
  for (const auto &s : steps) {
    const outcome o = v.p.press(mouse_button::left, s.x, s.y, none);
    v.p.release(mouse_button::left, 0);
    EXPECT_EQ(v.p.active(), s.active) << s.x << "," << s.y;
    EXPECT_EQ(o.redraw, s.redraw) << s.x << "," << s.y;
  }
}

// ------------------------------------------------------------------ keys

TEST(Focus, TabCyclesForwardAndShiftTabBack) {
  // No control (-1) is a stop of the cycle too, between the last control and the first, so two
  // controls make a cycle of three. Ctrl does not alter the direction.
  const struct {
    const char *name;
    modifiers mods;
    int sequence[5];
  } cases[] = {{"tab", none, {0, 1, -1, 0, 1}},
               {"shift_tab", shift, {1, 0, -1, 1, 0}},
               {"ctrl_tab_is_forward", ctrl, {0, 1, -1, 0, 1}}};
  for (const auto &c : cases) {
    // A fresh panel for each case, so that the sequence starts from no focus.
    viewer_panel v;
    ASSERT_EQ(v.p.active(), -1);
    for (int expected : c.sequence) {
      const outcome o = v.p.key_press(key::tab, c.mods);
      EXPECT_EQ(v.p.active(), expected) << c.name;
      EXPECT_TRUE(o.redraw) << c.name;
      EXPECT_EQ(o.changed, -1) << c.name;
    }
  }
}

// With nothing to focus, the focus stays as it was, so there is nothing to redraw.
TEST(Focus, TabInAnEmptyPanelStaysOnNone) {
  panel_model p;
  EXPECT_FALSE(p.key_press(key::tab, none).redraw);
  EXPECT_FALSE(p.key_press(key::tab, shift).redraw);
  EXPECT_EQ(p.active(), -1);
}

// Coming back to the ball by keyboard must not revive the drag. The release is 10 ms after the one
// motion that turned the ball, soon enough to spin had the drag still been on.
TEST(Focus, TabEndsADragWithoutSpinning) {
  viewer_panel v;
  v.p.press(mouse_button::left, ball_x, ball_y, none);
  v.p.motion(ball_x + 10, ball_y, 10);
  v.p.key_press(key::tab, shift);  // back to none
  v.p.key_press(key::tab, none);   // forward to the ball again
  v.p.motion(ball_x + 30, ball_y, 15);
  v.p.release(mouse_button::left, 20);
  EXPECT_FALSE(v.p.dragging());
  EXPECT_FALSE(v.p.has_idle_work());
}

// A key press on one control and its expected effect: for the ball the matching mouse drag, for
// the zoom a value.
struct nudge_case {
  const char *name;
  int control;  // 0 ball, 1 zoom
  key k;
  modifiers mods;
  int drag_dx, drag_dy;  // the equivalent drag, window pixels (y down)
  float zoom;            // expected zoom value
};

class ArrowNudge : public ::testing::TestWithParam<nudge_case> {};

TEST_P(ArrowNudge, ActsAsASixPixelDrag) {
  const nudge_case &c = GetParam();
  viewer_panel by_key, by_mouse;
  // The first Tab focuses the ball and the second the zoom, so control n takes n + 1 presses.
  for (int i = 0; i <= c.control; ++i) by_key.p.key_press(key::tab, none);
  const outcome o = by_key.p.key_press(c.k, c.mods);
  if (c.control == 1) {
    // When 0 is expected the tolerance is 0 as well, so the value must be untouched.
    EXPECT_NEAR(by_key.zoom, c.zoom, std::fabs(c.zoom) * 1e-5f);
    EXPECT_EQ(o.changed, c.zoom != 0.0f ? by_key.translation : -1);
    return;
  }
  EXPECT_EQ(o.changed, by_key.ball);
  // Dragged without modifiers even in the Shift case, which shows that Shift does not scale a
  // ball's nudge.
  by_mouse.p.press(mouse_button::left, ball_x, ball_y, none);
  by_mouse.p.motion(ball_x + c.drag_dx, ball_y + c.drag_dy, 10);
  expect_same_rotation(by_key.ball_rotation(), by_mouse.ball_rotation());
  expect_live_is(by_key.rotation, by_key.ball_rotation());
  // About the screen's vertical axis for Left / Right, horizontal for Up /
  // Down: what faces the viewer moves the way the key points.
  const glm::vec3 front = by_key.ball_rotation() * glm::vec3(0, 0, 1);
  // A 6-pixel nudge moves the front point's coordinate by about 0.1197; the other coordinate
  // expects 0. The y check changes sign because window y grows downward: Up is a drag of -6 and
  // gives +0.1197.
  EXPECT_NEAR(front.x, c.drag_dx * 0.1197f / 6, 1e-3f);
  EXPECT_NEAR(front.y, -c.drag_dy * 0.1197f / 6, 1e-3f);
}

// The zoom rows are 6 pixels x scale x speed: plain 6 x 0.02 = 0.12, with Shift 600 x 0.02 = 12,
// with Ctrl 0.06 x 0.02 = 0.0012.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrowNudge,
    ::testing::Values(
        nudge_case{"ball_left", 0, key::left, none, -6, 0, 0},
        nudge_case{"ball_right", 0, key::right, none, 6, 0, 0},
        nudge_case{"ball_up", 0, key::up, none, 0, -6, 0},
        nudge_case{"ball_down", 0, key::down, none, 0, 6, 0},
        nudge_case{"ball_shift_is_same", 0, key::right, shift, 6, 0, 0},
        nudge_case{"zoom_up", 1, key::up, none, 0, 0, 6 * 0.02f},
        nudge_case{"zoom_down", 1, key::down, none, 0, 0, -6 * 0.02f},
        nudge_case{"zoom_shift_up", 1, key::up, shift, 0, 0, 600 * 0.02f},
        nudge_case{"zoom_ctrl_down", 1, key::down, ctrl, 0, 0, -0.06f * 0.02f},
        nudge_case{"zoom_left_nothing", 1, key::left, none, 0, 0, 0},
        nudge_case{"zoom_right_nothing", 1, key::right, none, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// No Tab was pressed, so no control has the focus and the keys have nothing to act on.
TEST(Keys, WithoutAnActiveControlNothingButTabActs) {
  viewer_panel v;
  for (key k : {key::space, key::left, key::right, key::up, key::down, key::other}) {
    const outcome o = v.p.key_press(k, shift);
    EXPECT_EQ(o.changed, -1);
    EXPECT_FALSE(o.redraw);
  }
  EXPECT_EQ(v.zoom, 0.0f);
  expect_live_is(v.rotation, glm::quat(1, 0, 0, 0));
}

// Space ends a spin, but here the ball is still, so it must not even ask for a redraw.
TEST(Keys, SpaceAndOtherKeysChangeNothingOnEitherControl) {
  viewer_panel v;
  for (int control = 0; control < 2; ++control) {
    v.p.key_press(key::tab, none);
    ASSERT_EQ(v.p.active(), control);
    for (key k : {key::space, key::other}) {
      const outcome o = v.p.key_press(k, none);
      EXPECT_EQ(o.changed, -1);
      EXPECT_FALSE(o.redraw);
      EXPECT_EQ(v.p.active(), control);
    }
    EXPECT_EQ(v.zoom, 0.0f);
    expect_live_is(v.rotation, glm::quat(1, 0, 0, 0));
  }
}

// -------------------------------------------------------------- bad input

TEST(BadInput, ExtremeCoordinatesStayFinite) {
  // The span between INT_MIN and INT_MAX does not fit in an int, so these jumps test that travel
  // is worked out without overflow.
  const int coords[][2] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},
                           {INT_MIN, INT_MAX}, {-1, -1},
                           {0, 0},             {ball_x, ball_y}};
  for (const auto &start : {std::pair{ball_x, ball_y}, std::pair{zoom_x, zoom_y}})
    for (const modifiers &m : {none, shift, ctrl, alt}) {
      // A new panel for each of the 2 x 4 pairs of start point and modifiers, so one pair's
      // outcome cannot hide another's.
      viewer_panel v;
      v.p.press(mouse_button::left, start.first, start.second, m);
      time_ms t = 0;
      for (const auto &c : coords) v.p.motion(c[0], c[1], t += 5);
      v.p.release(mouse_button::left, t);
      for (const auto &c : coords) {
        // Now the extreme points serve as press positions too, and each motion goes to the point
        // with its coordinates swapped.
        v.p.press(mouse_button::left, c[0], c[1], m);
        v.p.motion(c[1], c[0], t += 5);
        v.p.release(mouse_button::left, t += 5);
      }
      // A release above may have left the ball spinning; some passes bring out a bad stored step.
      for (int i = 0; i < 10; ++i) v.p.idle_step();
      EXPECT_TRUE(std::isfinite(v.zoom));
      expect_pure_rotation(v.rotation, 1e-5f);
    }
}

TEST(BadInput, OddIndicesAndSettingsAreHarmless) {
  viewer_panel v;
  // Indices outside the controls, and settings given to the wrong kind of control, are ignored
  // without touching memory they do not own.
  v.p.set_spin(-1, 1);
  v.p.set_spin(7, 1);
  v.p.set_spin(v.translation, 1);
  v.p.set_speed(v.ball, 5);
  // A speed that is not finite is refused and the earlier 0.02 stays; one NaN speed would spoil
  // the value at the next drag.
  v.p.set_speed(v.translation, NAN);
  v.p.set_speed(v.translation, INFINITY);
  EXPECT_EQ(v.p.controls()[v.translation].speed, 0.02f);
  v.p.set_spin(v.ball, NAN);  // off
  v.flick();
  EXPECT_FALSE(v.p.has_idle_work());
  // Unclamped, a factor this large would overflow the step within a few passes and leave the
  // matrix without finite entries.
  v.p.set_spin(v.ball, 1e30f);  // clamped to a constant rate
  v.flick();
  for (int i = 0; i < 100; ++i) v.p.idle_step();
  expect_pure_rotation(v.rotation, 1e-5f);
}

}  // namespace
