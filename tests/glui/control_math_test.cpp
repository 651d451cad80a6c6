// The rotation ball's and the Z translation's pure math: sphere mapping,
// drag steps and their composition, axis locks, damping and the stop and
// at-rest rules, rotation matrices, zoom values.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "core/control_math.h"

namespace {

using namespace glui_core;

// About eighty float steps at 1, enough for the rounding of a few operations on unit-sized values.
constexpr float tol = 1e-5f;

void expect_vec_near(glm::vec3 a, glm::vec3 b, float eps = tol) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation: q and -q are the same.
void expect_same_rotation(glm::quat a, glm::quat b, float eps = tol) {
  // For unit quaternions the dot is the cosine of half the angle between the two rotations, so it
  // is flat near 1: with eps 1e-5 two rotations about half a degree apart still pass. Both inputs
  // must have unit length, as the dot scales with them.
  EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, eps);
}

// ------------------------------------------------------------ sphere points

struct sphere_case {
  const char *name;
  // Square pixels, y up. The cases put the ball's centre at (25, 25) and its radius at 100, so
  // (85, 25) lies 60 / 100 = 0.6 to the right.
  glm::vec2 p;
  axis_lock lock;
  glm::vec3 expected;
};

class SpherePoint : public ::testing::TestWithParam<sphere_case> {};

TEST_P(SpherePoint, LiftsOrPushesToTheRim) {
  const sphere_case &c = GetParam();
  const glm::vec3 s = sphere_point(c.p, c.lock);
  expect_vec_near(s, c.expected);
  // Whatever the input, the point stays on the front half of the unit sphere. Inside the rim z
  // makes up the length, outside it z is 0.
  EXPECT_NEAR(glm::length(s), 1.0f, tol);
  EXPECT_GE(s.z, 0.0f);
}

// Close to the largest int, with room for the squares in a float.
const float huge = 2.0e9f;
// For (-11, -23) the offset is (-0.36, -0.48), and z = sqrt(1 - 0.36) = 0.8. For (325, 425) it is
// (3, 4), longer than 1, so it is divided by its length 5. A lock drops its coordinate before the
// rim is considered: "ctrl_outside" has no horizontal offset left and lands on the centre, not on
// the rim.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpherePoint,
    ::testing::Values(
        sphere_case{"centre", {25, 25}, axis_lock::none, {0, 0, 1}},
        sphere_case{"inside_right", {85, 25}, axis_lock::none, {0.6f, 0, 0.8f}},
        sphere_case{"inside_up", {25, 105}, axis_lock::none, {0, 0.8f, 0.6f}},
        sphere_case{"inside_down_left", {-11, -23}, axis_lock::none,
                    {-0.36f, -0.48f, 0.8f}},
        sphere_case{"on_rim", {125, 25}, axis_lock::none, {1, 0, 0}},
        sphere_case{"outside", {325, 425}, axis_lock::none, {0.6f, 0.8f, 0}},
        sphere_case{"far_outside", {-huge, 25}, axis_lock::none, {-1, 0, 0}},
        sphere_case{"far_corner", {huge, huge}, axis_lock::none,
                    {0.70710678f, 0.70710678f, 0}},
        sphere_case{"not_finite", {std::nanf(""), 3}, axis_lock::none, {0, 0, 1}},
        sphere_case{"ctrl_keeps_horizontal", {85, 105}, axis_lock::vertical,
                    {0.6f, 0, 0.8f}},
        sphere_case{"alt_keeps_vertical", {85, 105}, axis_lock::horizontal,
                    {0, 0.8f, 0.6f}},
        sphere_case{"ctrl_outside", {25, huge}, axis_lock::vertical, {0, 0, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AxisLock, CtrlIsVerticalAltHorizontalCtrlWins) {
  // The modifier braces read shift, ctrl, alt. Shift alone locks nothing.
  EXPECT_EQ(lock_for({}), axis_lock::none);
  EXPECT_EQ(lock_for({false, true, false}), axis_lock::vertical);
  EXPECT_EQ(lock_for({false, false, true}), axis_lock::horizontal);
  EXPECT_EQ(lock_for({false, true, true}), axis_lock::vertical);
  EXPECT_EQ(lock_for({true, false, false}), axis_lock::none);
}

// --------------------------------------------------------------- drag steps

struct drag_case {
  const char *name;
  glm::vec2 from, to;  // square pixels, y up
};

// Ten pixels right is asin(0.1), about 0.1 radians on the sphere, so a step of about 0.2.
// "across_rim" has both ends pushed to the rim, 90 degrees apart, which makes the step a half
// turn.
const drag_case drags[] = {
    {"right", {25, 25}, {35, 25}},      {"up", {25, 25}, {25, 40}},
    {"diagonal", {10, 5}, {40, 50}},    {"long", {-60, 25}, {110, 25}},
    {"across_rim", {150, 25}, {25, 160}}, {"tiny", {25, 25}, {25.5f, 25}},
};

class DragStep : public ::testing::TestWithParam<drag_case> {};

TEST_P(DragStep, TakesThePreviousPointToTheCurrentByTwiceTheirAngle) {
  const glm::vec3 a = sphere_point(GetParam().from);
  const glm::vec3 b = sphere_point(GetParam().to);
  const glm::quat q = drag_step(a, b);
  EXPECT_NEAR(glm::length(q), 1.0f, tol);
  // The sign is fixed so that w is not negative. This matters for "long": its points are about 116
  // degrees apart, the step is about 233, and the cosine of half of that is below zero. The same
  // rotation is then held as the shorter turn the other way.
  EXPECT_GE(q.w, 0.0f);
  // Rounding can take the dot of two unit vectors just past 1, where acos gives NaN.
  const float between = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
  // Needs points that are neither equal nor opposite, or the cross product is zero and has no
  // direction. Those two pairs are therefore tested apart, in DragStepEdges, and must stay out of
  // the drags table.
  const glm::vec3 axis = glm::normalize(glm::cross(a, b));
  expect_same_rotation(q, glm::angleAxis(2.0f * between, axis), 1e-4f);
  // The step moves the previous point onward along the same great circle,
  // past the current one by the same angle again.
  const glm::vec3 moved = q * a;
  EXPECT_NEAR(glm::dot(moved, axis), 0.0f, 1e-4f);
  // The looser bound allows for acos, which magnifies rounding when its argument is near 1, as in
  // "tiny".
  EXPECT_NEAR(std::acos(std::clamp(glm::dot(moved, b), -1.0f, 1.0f)), between,
              1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, DragStep, ::testing::ValuesIn(drags),
                         [](const auto &info) {
                           // gtest makes test names of these, so they must be unique within the
                           // suite and hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(DragStepEdges, SamePointIsIdentityAndOppositePointsAFullTurn) {
  expect_same_rotation(drag_step({0, 0, 1}, {0, 0, 1}), glm::quat(1, 0, 0, 0));
  // Twice 180 degrees is a whole turn: no rotation, and nothing non-finite.
  const glm::quat q = drag_step({1, 0, 0}, {-1, 0, 0});
  // A NaN would fail here as well, since no comparison with it holds.
  expect_same_rotation(q, glm::quat(1, 0, 0, 0));
}

// At the identity both orders of multiplication agree, so only the two tilted starts can tell step
// * old from old * step, whose axes would turn along with the ball.
TEST(Compose, StepsTurnAboutAxesFixedToTheViewer) {
  // Whatever the ball's orientation, a rightward drag turns what faces the
  // viewer toward +x (about the screen's vertical), an upward one toward +y.
  const glm::quat olds[] = {glm::quat(1, 0, 0, 0),
                            glm::angleAxis(1.3f, glm::vec3(1, 0, 0)),
                            glm::angleAxis(2.0f, glm::normalize(glm::vec3(1, 2, 3)))};
  for (const glm::quat &old : olds) {
    const glm::quat right = drag_step(sphere_point({25, 25}), sphere_point({45, 25}));
    const glm::quat up = drag_step(sphere_point({25, 25}), sphere_point({25, 45}));
    // The point of the ball, in the ball's own coordinates, that old brings to face the viewer:
    // old * front is (0, 0, 1).
    const glm::vec3 front = glm::inverse(old) * glm::vec3(0, 0, 1);
    const glm::vec3 after_right = compose(right, old) * front;
    const glm::vec3 after_up = compose(up, old) * front;
    // Twenty pixels give asin(0.2), doubled to about 0.4 radians, so x comes to about 0.39, well
    // clear of the bound.
    EXPECT_GT(after_right.x, 0.1f);
    EXPECT_NEAR(after_right.y, 0.0f, tol);
    EXPECT_GT(after_up.y, 0.1f);
    EXPECT_NEAR(after_up.x, 0.0f, tol);
    // new = step * old
    expect_same_rotation(compose(right, old), right * old);
    EXPECT_NEAR(glm::length(compose(right, old)), 1.0f, 1e-6f);
  }
}

TEST(Compose, RenormalisesAndNeverGoesNonFinite) {
  // Its length is about 1.001. A product keeps the lengths of its factors, so without
  // renormalising the result would be off by a thousand times the tolerance.
  const glm::quat drifted(1.001f, 0.0002f, 0, 0);
  EXPECT_NEAR(glm::length(compose(glm::quat(1, 0, 0, 0), drifted)), 1.0f, 1e-6f);
  const glm::quat old = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  // The product is zero and has no direction to normalise, so the old orientation must come back
  // unchanged.
  expect_same_rotation(compose(glm::quat(0, 0, 0, 0), old), old);
}

struct locked_case {
  const char *name;
  axis_lock lock;
  glm::vec2 from, to;
  glm::vec3 axis;  // expected axis, up to sign; zero: no turn
};

class LockedDrag : public ::testing::TestWithParam<locked_case> {};

TEST_P(LockedDrag, TurnsOnlyAboutTheLockedAxis) {
  const locked_case &c = GetParam();
  const glm::quat q =
      drag_step(sphere_point(c.from, c.lock), sphere_point(c.to, c.lock));
  // The vector part lies along the rotation axis, scaled by the sine of half the angle.
  const glm::vec3 v(q.x, q.y, q.z);
  // Must return before the normalising below, as a step without a turn has no axis.
  if (c.axis == glm::vec3(0)) {
    EXPECT_NEAR(step_angle(q), 0.0f, tol);
    return;
  }
  EXPECT_GT(step_angle(q), 0.01f);
  // The sign turns v to the side of the expected axis, so either direction passes: "alt_diagonal"
  // in fact turns about -x. A perpendicular axis gives sign 0 and a zero vector, which fails.
  expect_vec_near(glm::normalize(v) * glm::sign(glm::dot(v, c.axis)), c.axis);
}

// The "only" cases move along the locked-out direction: both ends then map to the same sphere
// point and nothing turns. "ctrl_past_rim" goes from the centre to (1, 0, 0), 90 degrees, so it
// makes a half turn.
INSTANTIATE_TEST_SUITE_P(
    Cases, LockedDrag,
    ::testing::Values(
        locked_case{"ctrl_diagonal", axis_lock::vertical, {10, 5}, {40, 50}, {0, 1, 0}},
        locked_case{"ctrl_vertical_only", axis_lock::vertical, {30, 0}, {30, 60}, {0, 0, 0}},
        locked_case{"ctrl_past_rim", axis_lock::vertical, {25, 25}, {300, 90}, {0, 1, 0}},
        locked_case{"alt_diagonal", axis_lock::horizontal, {10, 5}, {40, 50}, {1, 0, 0}},
        locked_case{"alt_horizontal_only", axis_lock::horizontal, {0, 30}, {60, 30}, {0, 0, 0}},
        locked_case{"free_diagonal_is_neither", axis_lock::none, {25, 25}, {45, 45},
                    glm::normalize(glm::vec3(-1, 1, 0))}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------- damping, stop and rest

struct damp_case {
  const char *name;
  float factor;
  float ratio;  // resulting angle / original angle
};

class Damp : public ::testing::TestWithParam<damp_case> {};

TEST_P(Damp, ScalesTheAngleKeepingTheAxis) {
  const glm::vec3 axis = glm::normalize(glm::vec3(1, -2, 0.5f));
  const glm::quat step = glm::angleAxis(0.3f, axis);
  const glm::quat d = damp(step, GetParam().factor);
  EXPECT_NEAR(step_angle(d), 0.3f * GetParam().ratio, 1e-5f);
  EXPECT_NEAR(glm::length(d), 1.0f, tol);
  // With ratio 0 the vector part is zero and there is no axis to compare.
  if (GetParam().ratio > 0) expect_vec_near(glm::normalize(glm::vec3(d.x, d.y, d.z)), axis);
}

// Infinity stops the ball while 3.0 is clamped to 1, so the factor has to be tested for being
// finite before it is clamped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Damp,
    ::testing::Values(damp_case{"one_keeps_it", 1.0f, 1.0f},
                      damp_case{"half", 0.5f, 0.5f},
                      damp_case{"zero", 0.0f, 0.0f},
                      damp_case{"negative_as_magnitude", -0.25f, 0.25f},
                      damp_case{"above_one_clamped", 3.0f, 1.0f},
                      damp_case{"infinite_stops", INFINITY, 0.0f},
                      damp_case{"nan_stops", NAN, 0.0f}),
    [](const auto &info) { return std::string(info.param.name); });

// The limit is held between 0.159 and 0.161 degrees. Those two steps differ in w by about 2.4e-8,
// less than half a float step just below 1, so a rule reading the angle from w alone would depend
// on rounding here.
TEST(StopRule, StepsBelowAboutASixthOfADegreeAreNegligible) {
  const glm::vec3 y(0, 1, 0);
  EXPECT_TRUE(negligible(glm::quat(1, 0, 0, 0)));
  EXPECT_TRUE(negligible(glm::angleAxis(glm::radians(0.1f), y)));
  EXPECT_TRUE(negligible(glm::angleAxis(glm::radians(0.159f), y)));
  EXPECT_FALSE(negligible(glm::angleAxis(glm::radians(0.161f), y)));
  EXPECT_FALSE(negligible(glm::angleAxis(glm::radians(90.0f), y)));
}

// Exactly 100 ms still counts as moving and 101 is rest; a clock that ran backwards counts as
// moving. In the last case the gap is LLONG_MAX + 19, so a plain subtraction would overflow, which
// is undefined for signed integers.
TEST(RestRule, MoreThanATenthOfASecondStillIsRest) {
  const struct {
    time_ms last_move, release;
    bool rest;
  } cases[] = {{0, 0, false},       {0, 50, false},       {0, 100, false},
               {0, 101, true},      {1000, 5000, true},   {500, 400, false},
               {-5, 200, true},     {LLONG_MAX / 2, LLONG_MAX / 2 + 20, false},
               // Clock jumps wider than time_ms can hold.
               {LLONG_MIN, LLONG_MAX, true}, {LLONG_MAX, LLONG_MIN, false},
               {-LLONG_MAX / 2 - 10, LLONG_MAX / 2 + 10, true}};
  for (const auto &c : cases)
    EXPECT_EQ(released_at_rest(c.last_move, c.release), c.rest)
        << c.last_move << " -> " << c.release;
}

// The window system's clock is 32 bits of milliseconds and wraps.
TEST(WindowClock, TheGapBetweenTwoTimesIsRightAcrossTheWrap) {
  constexpr window_ms top = 0xffffffffu;  // 2^32 - 1
  const struct {
    window_ms from, to;
    // The difference modulo 2^32, taken as a signed 32-bit number: from top - 29, which stands for
    // -30, to 20 is 50. A gap of exactly 2^31 ms, about 25 days, reads as backwards.
    long long gap;
  } cases[] = {{1000, 1050, 50},      {0, 0, 0},          {top - 29, 20, 50},
               {top, 0, 1},           {top - 49, 100, 150}, {20, top - 29, -50},
               {1050, 1000, -50},     {0, 0x7fffffffu, 0x7fffffffLL},
               {0, 0x80000000u, -0x80000000LL}};
  for (const auto &c : cases)
    EXPECT_EQ(elapsed_ms(c.from, c.to), c.gap) << c.from << " -> " << c.to;
}

// By the window system's clock where the release has its count of recent
// motions: moving when the motion that last turned the ball is one of them.
// Else by GLUT's clock (each case's GLUT times say the opposite of its
// count, where it has one).
TEST(RestRule, ByTheRecentMotionsWhereTheReleaseHasThemElseByGlutsClock) {
  const struct {
    const char *what;
    time_ms last_move;
    // Motions since the last one that turned the ball. With a count in the release the ball is
    // moving when this is smaller: 299 of 300 is moving, 300 of 300 is rest.
    int still_motions;
    // GLUT's time, then the count of recent motions. A count of 0 is not the same as none: {20, 0}
    // is at rest, while {20} falls back on the 10 ms gap and is moving.
    release_time release;
    bool rest;
  } cases[] = {
      {"moving, handled late", 10, 0, {900, 1}, false},
      {"held, handled at once", 10, 0, {20, 0}, true},
      {"turned by the last of many recent", 10, 0, {900, 300}, false},
      {"turned by the first of the recent", 10, 299, {900, 300}, false},
      {"turned before the recent ones", 10, 300, {20, 300}, true},
      {"turned long before, still motions since", 10, 1000, {20, 3}, true},
      {"release without a window clock, held", 10, 0, {900}, true},
      {"release without a window clock, moving", 10, 5, {20}, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(released_at_rest(c.last_move, c.still_motions, c.release), c.rest) << c.what;
}

// ------------------------------------------------------------------ matrix

TEST(ToMatrix, ColumnMajorRotation) {
  float m[16];
  to_matrix(glm::quat(1, 0, 0, 0), m);
  // Every fifth element is on the diagonal: 0, 5, 10 and 15.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f);
  // 90 degrees about z takes x to y: the first column is (0, 1, 0, 0).
  to_matrix(glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1)), m);
  const float first_column[4] = {0, 1, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], first_column[i], tol);
  EXPECT_NEAR(m[4], -1.0f, tol);  // y goes to -x
  // The last row and column are compared exactly, as a rotation leaves no rounding in them.
  EXPECT_EQ(m[15], 1.0f);
  EXPECT_EQ(m[3], 0.0f);
  EXPECT_EQ(m[12], 0.0f);
}

// ------------------------------------------------------------------- zoom

TEST(ModifierScale, ShiftHundredCtrlHundredthShiftWins) {
  EXPECT_EQ(modifier_scale({}), 1.0f);
  EXPECT_EQ(modifier_scale({true, false, false}), 100.0f);
  EXPECT_EQ(modifier_scale({false, true, false}), 0.01f);
  EXPECT_EQ(modifier_scale({true, true, false}), 100.0f);
  EXPECT_EQ(modifier_scale({false, false, true}), 1.0f);
}

struct zoom_case {
  const char *name;
  float at_press;
  // Window rows, growing downward, so a smaller y than press_y is upward travel and raises the
  // value.
  int press_y, y;
  float speed, scale, expected;
};

class ZoomValue : public ::testing::TestWithParam<zoom_case> {};

TEST_P(ZoomValue, PressValuePlusUpwardTravelTimesSpeedAndScale) {
  const zoom_case &c = GetParam();
  const float v = zoom_value(c.at_press, c.press_y, c.y, c.speed, c.scale);
  EXPECT_TRUE(std::isfinite(v));
  // The relative part serves large results: near 2^32 neighbouring floats are hundreds apart. The
  // absolute part serves results near zero.
  EXPECT_NEAR(v, c.expected, std::fabs(c.expected) * 1e-6f + 1e-6f);
}

// "from_press_value" is 1.5 + (40 - 30) * 0.02 = 1.7. In "extreme_rows" the travel is 2^32 - 1,
// too wide for an int, so the rows must be widened before subtracting. At speed 1e38 and scale 100
// the same travel passes the float range, and the press value 2 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomValue,
    ::testing::Values(
        zoom_case{"up_plain", 0, 40, 30, 0.02f, 1, 0.2f},
        zoom_case{"down_plain", 0, 40, 50, 0.02f, 1, -0.2f},
        zoom_case{"from_press_value", 1.5f, 40, 30, 0.02f, 1, 1.7f},
        zoom_case{"shift", 0, 40, 30, 0.02f, 100, 20.0f},
        zoom_case{"ctrl", 0, 40, 30, 0.02f, 0.01f, 0.002f},
        zoom_case{"no_travel", 3, 40, 40, 0.02f, 1, 3},
        zoom_case{"extreme_rows", 0, INT_MAX, INT_MIN, 1, 1, 4294967295.0f},
        zoom_case{"overflow_keeps_press_value", 2, INT_MAX, INT_MIN, 1e38f, 100, 2},
        zoom_case{"nan_speed_keeps_press_value", 2, 0, 10, NAN, 1, 2}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
