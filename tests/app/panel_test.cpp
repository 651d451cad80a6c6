// The control panel of the real viewer, driven with real input: its place and
// look, "Zoom" drags, "Rotacao" drags, flicks and stops, and the keyboard in
// the panel. Values are read back from the running program and the picture is
// held against the scene drawn by the viewer's own frame code at those values.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>

#include "viewer_support/ball_model.h"
#include "viewer_support/damage_counter.h"
#include "viewer_support/panel_geometry.h"
#include "viewer_support/panel_input.h"
#include "viewer_support/scene_model.h"
#include "viewer_support/spin_meter.h"
#include "viewer_support/viewer_session.h"

namespace {

using namespace panel_geometry;

const std::vector<float> identity = ball_model::as_floats(glm::dmat4(1.0));

// The ball turns by its spin step at every idle pass, and the scene is drawn
// at every pass: across a few frames a spinning ball's matrix changes, a
// ball at rest keeps its own.
bool turns_across_frames(const viewer_session &v) {
  const std::vector<float> before = rotation_of(v);
  v.wait_frames(3);
  return rotation_of(v) != before;
}

// Keeps turning: moves on across frames, and again (a drag's last motions
// reaching the viewer late move it only once).
bool spinning(const viewer_session &v) {
  const auto moves = [&] { return turns_across_frames(v); };
  xharness::patience p = v.patience();
  return xharness::wait_until(moves, p) && moves() && moves();
}

bool stops_spinning(const viewer_session &v) {
  xharness::patience p = v.patience();
  return xharness::wait_until([&] { return !turns_across_frames(v); }, p);
}

TEST(Panel, DockedAlongTheBottomWithBothControlsAndNoSeparator) {
  viewer_session viewer;
  EXPECT_EQ(viewer.panel_rect(), (xharness::rect{0, 500 - height, 500, height}));
  const xharness::image panel = xharness::crop(viewer.picture(), {0, 500 - height, 500, height});
  const xharness::rgb background = panel.at(empty_x, empty_y);
  EXPECT_GT(background.r, 150) << "light grey expected, got " << xharness::to_string(background);
  const xharness::pixel_test differs = [&](xharness::rgb c) { return c != background; };
  const xharness::pixel_test dark = [](xharness::rgb c) { return std::max({c.r, c.g, c.b}) < 90; };
  const auto rect = [](box b) { return xharness::rect{b.x, b.y, b.w, b.h}; };
  struct area {
    const char *what;
    box where;
    const xharness::pixel_test &test;
    int min_pixels;
  } drawn[] = {
      {"ball", ball_square, differs, 1000},
      {"zoom control", zoom_square, differs, 100},
      {"Rotacao label", ball_label, dark, 20},
      {"Zoom label", zoom_label, dark, 15},
  };
  for (const area &a : drawn)
    EXPECT_GE(xharness::count_pixels(panel, a.test, rect(a.where)), a.min_pixels) << a.what;
  // Between the columns and right of the last control: only background.
  EXPECT_EQ(xharness::count_pixels(panel, differs, rect(column_gap)), 0);
  EXPECT_EQ(xharness::count_pixels(panel, differs,
                                    xharness::rect{packed_width + 1, 0, 500 - packed_width - 1, height}),
            0);
  if (::testing::Test::HasFailure()) xharness::save_on_failure(panel, current_test_name());
}

// The ball's own picture: a coloured ball inside its 50x50 square and
// nowhere else in the panel (not over its label), drawn at the ball's
// rotation, and still while the ball is.
TEST(Panel, TheBallsPictureStaysInItsSquareTurnsWithTheBallAndHoldsStillAtRest) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const xharness::rect square{ball_square.x, ball_square.y, ball_square.w, ball_square.h};
  const xharness::pixel_test coloured = [](xharness::rgb c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60;
  };
  const auto panel_picture = [&] { return xharness::capture(dpy, viewer.panel()); };
  // The panel once it holds across 5 scene frames.
  const auto settled = [&] {
    xharness::image now = panel_picture(), last;
    xharness::patience p = viewer.patience();
    const bool still = xharness::wait_until(
        [&] {
          last = now;
          viewer.wait_frames(5);
          now = panel_picture();
          return xharness::compare(now, last, 2).differing_pixels == 0;
        },
        p);
    EXPECT_TRUE(still) << "the panel keeps changing";
    return now;
  };
  const auto check_place = [&](const xharness::image &p, const char *when) {
    const int inside = xharness::count_pixels(p, coloured, square);
    EXPECT_GE(inside, 300) << when;
    EXPECT_EQ(xharness::count_pixels(p, coloured), inside) << "ball drawn outside its square " << when;
    if (::testing::Test::HasFailure()) xharness::save_on_failure(p, current_test_name());
  };
  const xharness::image start = settled();
  check_place(start, "at the start");

  // Turned by a drag, the picture turns with it, and holds still at rest.
  const std::vector<float> turned = ball_model::as_floats(ball_model::turn_for_drag(40, 0));
  drag_in_panel(viewer, ball_x, ball_y, straight(40, 0, 8), [&] { return rotation_is(viewer, turned); },
                true);
  const xharness::image after = settled();
  check_place(after, "turned");
  // (Only the square: the press also made the ball the active control.)
  const auto ball = [&](const xharness::image &p) { return xharness::crop(p, square); };
  EXPECT_GT(xharness::compare(ball(after), ball(start), 2).differing_pixels, 200)
      << "the ball's picture did not turn";
  ASSERT_TRUE(viewer.wait_frames(20));
  EXPECT_EQ(xharness::compare(panel_picture(), after, 2).differing_pixels, 0) << "moves at rest";

  // Turned back, it is the picture it started with.
  drag_in_panel(viewer, ball_x, ball_y, straight(-40, 0, 8), [&] { return rotation_is(viewer, identity); },
                true);
  EXPECT_LE(xharness::compare(ball(settled()), ball(start), 2).differing_pixels, 4)
      << "the ball's picture is not its rotation's";
}

// Frames are counted, not seconds: over a number of the scene's frames (one
// each idle pass) a panel at rest must not be drawn at all, and a change must
// be drawn once. The toolkit draws a panel in one buffer swap, which the
// server reports as one damage rectangle: one drawing is one report.
TEST(Panel, IsDrawnOnlyWhenSomethingInItChangesAndOnceForEachChange) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  damage_counter panel(viewer_server().name(), viewer.panel());
  damage_counter scene = viewer.scene_frames();
  const auto frames = [&](int n) {
    int seen = 0;
    xharness::patience p = viewer.patience();
    return xharness::wait_until([&] { return (seen += scene.take()) >= n; }, p, 0.002);
  };
  const auto picture = [&] { return xharness::capture(dpy, viewer.panel()); };

  // At rest, with the pointer moving over it (which changes nothing in it):
  // not one drawing while the scene draws 100 frames.
  xharness::move_to(dpy, viewer.panel_root_x(empty_x), viewer.panel_root_y(empty_y));
  panel.take();
  scene.take();
  for (int i = 0; i < 10; ++i) xharness::move_to(dpy, viewer.panel_root_x(10 * i), viewer.panel_root_y(40));
  xharness::move_to(dpy, viewer.panel_root_x(empty_x), viewer.panel_root_y(empty_y));
  ASSERT_TRUE(frames(100)) << "the scene should be drawn all the time";
  EXPECT_EQ(panel.take(), 0) << "the panel was drawn with nothing changed in it";

  // Each Tab changes the active control, which shows: one drawing each,
  // counted until the change shows and 20 more scene frames on.
  for (const char *to : {"the ball", "the zoom control", "none"}) {
    const xharness::image before = picture();
    xharness::tap_key(dpy, XK_Tab);
    xharness::patience p = viewer.patience();
    ASSERT_TRUE(xharness::wait_until(
        [&] { return xharness::compare(picture(), before, 2).differing_pixels > 0; }, p))
        << "the new active control (" << to << ") should be drawn";
    scene.take();
    ASSERT_TRUE(frames(20));
    EXPECT_EQ(panel.take(), 1) << "drawings of the Tab to " << to;
  }

  // A Ctrl drag straight up and down over the active ball turns it by
  // nothing: not one drawing, and the rotation as it was. The Tab after it
  // shows, and is the one drawing counted.
  const auto tab_shown = [&] {
    const xharness::image before = picture();
    xharness::tap_key(dpy, XK_Tab);
    xharness::patience p = viewer.patience();
    return xharness::wait_until(
        [&] { return xharness::compare(picture(), before, 2).differing_pixels > 0; }, p);
  };
  ASSERT_TRUE(tab_shown()) << "the ball should be active again";
  ASSERT_TRUE(frames(20));
  panel.take();
  const std::vector<float> rotation = rotation_of(viewer);
  {
    const xharness::held ctrl(dpy, {XK_Control_L});
    drag_in_panel(viewer, ball_x, ball_y, {{0, -6}, {0, -12}, {0, -18}, {0, -6}, {0, 6}, {0, 18}, {0, 0}});
  }
  ASSERT_TRUE(tab_shown()) << "the zoom control should be active";
  scene.take();
  ASSERT_TRUE(frames(20));
  EXPECT_EQ(panel.take(), 1) << "drawings of a Ctrl drag straight up and down, and a Tab";
  expect_rotation(rotation_of(viewer), rotation);
}

struct zoom_case {
  const char *name;
  std::vector<KeySym> modifiers;
  int travel_up;  // pixels; negative: downward
  float expected;
};

void PrintTo(const zoom_case &c, std::ostream *os) { *os << c.name; }

class ZoomDrag : public ::testing::TestWithParam<zoom_case> {};

TEST_P(ZoomDrag, MovesTheSceneAlongTheViewAxisByTheTravel) {
  const zoom_case c = GetParam();
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const float tolerance = 1e-5f * std::max(1.0f, std::abs(c.expected));
  {
    const xharness::held held(dpy, c.modifiers);
    drag_in_panel(viewer, zoom_x, zoom_y, straight(7, -c.travel_up, 10),
                  [&] { return zoom_is(viewer, c.expected, tolerance); });
  }

  EXPECT_NEAR(zoom_near(viewer, c.expected, tolerance), c.expected, tolerance);
  expect_rotation(rotation_of(viewer), identity);
  const xharness::image expected = reference_scene(500, 500, c.expected);
  ASSERT_GT(xharness::compare(expected, reference_scene(500, 500, 0), 2).differing_pixels, 100)
      << "this travel should show in the picture";
  EXPECT_TRUE(same_picture(viewer.scene_area(), expected, current_test_name()));
}

INSTANTIATE_TEST_SUITE_P(
    Travels, ZoomDrag,
    ::testing::Values(zoom_case{"up", {}, 100, 2.0f},
                      zoom_case{"down", {}, -150, -3.0f},
                      zoom_case{"up_with_shift", {XK_Shift_L}, 10, 20.0f},
                      zoom_case{"down_with_shift", {XK_Shift_L}, -12, -24.0f},
                      zoom_case{"up_with_ctrl", {XK_Control_L}, 300, 0.06f}),
    [](const auto &info) { return std::string(info.param.name); });

// What a zoom drag does after its press: the modifiers it goes by are those
// held at the press, and an arrow nudge typed during it stays in the value.
TEST(ZoomDragAfterThePress, KeepsThePresssModifiersAndAnArrowNudge) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const auto to = [&](int up) { xharness::move_to(dpy, viewer.panel_root_x(zoom_x), viewer.panel_root_y(zoom_y - up)); };
  const auto expect_zoom = [&](float expected, const char *what) {
    EXPECT_NEAR(zoom_near(viewer, expected, 1e-4f), expected, 1e-4) << what;
  };
  to(0);
  {
    // Shift held at the press, let go before the motion: still 100 times.
    std::optional<xharness::held> shift(std::in_place, dpy, std::vector<KeySym>{XK_Shift_L});
    const xharness::held pressed(dpy, {}, {1});
    shift.reset();
    to(2);
    expect_zoom(4.0f, "Shift let go after the press");
  }
  {
    // Shift pressed after the press: still 1 time.
    const xharness::held pressed(dpy, {}, {1});
    const xharness::held shift(dpy, {XK_Shift_L});
    to(12);
    expect_zoom(4.2f, "Shift pressed after the press");
  }
  {
    // An arrow during the drag: the next motion keeps its step.
    const xharness::held pressed(dpy, {}, {1});
    to(22);
    expect_zoom(4.4f, "dragged up 10");
    xharness::tap_key(dpy, XK_Up);
    expect_zoom(4.52f, "nudged up");
    to(32);
    expect_zoom(4.72f, "dragged on after the nudge");
  }
}

struct ball_case {
  const char *name;
  std::vector<KeySym> modifiers;
  int dx, dy;          // drag, pixels right and up
  int turn_dx, turn_dy;  // the part of it that turns the ball
};

void PrintTo(const ball_case &c, std::ostream *os) { *os << c.name; }

class BallDrag : public ::testing::TestWithParam<ball_case> {};

TEST_P(BallDrag, TurnsTheSceneAboutItsOriginAboutAScreenAxis) {
  const ball_case c = GetParam();
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const std::vector<float> expected = ball_model::as_floats(ball_model::turn_for_drag(c.turn_dx, c.turn_dy));
  {
    const xharness::held held(dpy, c.modifiers);
    drag_in_panel(viewer, ball_x, ball_y, straight(c.dx, -c.dy, 8),
                  [&] { return rotation_is(viewer, expected); }, true);
  }

  expect_rotation(rotation_near(viewer, expected), expected);
  const xharness::image seen = viewer.scene_area();
  EXPECT_TRUE(same_picture(seen, reference_scene(500, 500, 0, expected), current_test_name(),
                           turned_scene_tolerance));
  // The origin sphere stays where it was, at the viewport's centre.
  const xharness::rgb centre = seen.at(250, 209);
  EXPECT_GT(std::min({centre.r, centre.g, centre.b}), 150) << xharness::to_string(centre);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, BallDrag,
    ::testing::Values(ball_case{"right", {}, 40, 0, 40, 0}, ball_case{"left", {}, -25, 0, -25, 0},
                      ball_case{"up", {}, 0, 30, 0, 30}, ball_case{"down", {}, 0, -45, 0, -45},
                      ball_case{"ctrl_keeps_the_vertical_axis", {XK_Control_L}, 30, 20, 30, 0},
                      ball_case{"alt_keeps_the_horizontal_axis", {XK_Alt_L}, 30, 20, 0, 20}),
    [](const auto &info) { return std::string(info.param.name); });

// A flick right through the ball's centre: its last motion goes from 9 to
// 10 pixels right, and the turn between those two is the step the ball keeps
// turning by, about the vertical axis.
void flick_right(viewer_session &v) {
  drag_in_panel(v, ball_x, ball_y, straight(10, 0, 10), {}, false, 0.005);
}
const glm::dvec3 vertical(0, 1, 0);
const double flick_step =
    spin_meter::angle_about(glm::dmat3(ball_model::turn_for_drag(10, 0) *
                                       glm::inverse(ball_model::turn_for_drag(9, 0))),
                            vertical);

// The ball's matrix once it holds across frames, which it does only once the
// spin has stopped.
std::vector<float> stopped_rotation(const viewer_session &v) {
  EXPECT_TRUE(stops_spinning(v)) << "still spinning";
  return spin_meter::read_rotation(v);
}

TEST(BallSpin, AFlickedBallTurnsByItsLastDragStepAtEveryPassUntilPressed) {
  viewer_session viewer;
  damage_counter scene = viewer.scene_frames();
  flick_right(viewer);
  const spin_meter::run run = spin_meter::follow(viewer, scene, ball_model::turn_for_drag(10, 0),
                                                 vertical, flick_step, 300, 60.0);
  std::printf("%s\n", run.summary().c_str());
  ASSERT_EQ(spin_meter::spin_fault(run, 300), "") << run.summary();

  // Until the press, 20 frames or more on, which stops it after whole steps,
  // one for each pass from the last read on: every frame reported before
  // the press was sent had its step (a pass steps right after its frame,
  // before it takes any input), and there are no more steps than frames
  // until it was seen stopped, but for the last read's pass, whose step may
  // have come after the read.
  int before_press = 0;
  xharness::patience drawing = viewer.patience();
  ASSERT_TRUE(xharness::wait_until([&] { return (before_press += scene.take()) >= 20; }, drawing, 0.002))
      << "the scene stopped drawing";
  click_panel(viewer, ball_x, ball_y);
  const std::vector<float> stopped = stopped_rotation(viewer);
  const int until_stopped = before_press + scene.take();
  long steps = 0;
  EXPECT_LT(spin_meter::off_whole_steps(run.last, stopped, vertical, flick_step, &steps), 1e-4);
  EXPECT_GE(steps, before_press) << "passes before the press left out their step";
  EXPECT_LE(steps, until_stopped + 1) << "more steps than passes up to the stop";
}

// Ways of making another control (or none) the active one, and of making
// the ball active again after it.
struct leave_case {
  const char *name;
  std::function<void(viewer_session &)> leave, come_back;
};

void PrintTo(const leave_case &c, std::ostream *os) { *os << c.name; }

class BallSpinLeft : public ::testing::TestWithParam<leave_case> {};

TEST_P(BallSpinLeft, StopsAndStaysStoppedWhenTheBallIsActiveAgain) {
  const leave_case c = GetParam();
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const auto panel_picture = [&] { return xharness::capture(dpy, viewer.panel()); };
  const auto shown = [&](const xharness::image &before) {
    xharness::patience p = viewer.patience();
    return xharness::wait_until(
        [&] { return xharness::compare(panel_picture(), before, 2).differing_pixels > 0; }, p);
  };
  flick_right(viewer);
  ASSERT_TRUE(spinning(viewer));

  xharness::image before = panel_picture();
  c.leave(viewer);
  ASSERT_TRUE(shown(before)) << "the active control should change";
  const std::vector<float> stopped = stopped_rotation(viewer);

  // Active again (which shows), the ball stays put across frames...
  before = panel_picture();
  c.come_back(viewer);
  ASSERT_TRUE(shown(before)) << "the ball should be active again";
  ASSERT_TRUE(viewer.wait_frames(10));
  expect_rotation(spin_meter::read_rotation(viewer), stopped);
  // ...and is the active control: Right turns it by one nudge.
  xharness::tap_key(dpy, XK_Right);
  const std::vector<float> nudged = ball_model::as_floats(
      ball_model::turn_for_drag(6, 0) * spin_meter::as_dmat4(stopped));
  expect_rotation(rotation_near(viewer, nudged), nudged);
  ASSERT_TRUE(viewer.wait_frames(10));
  expect_rotation(rotation_of(viewer), nudged);
}

void tap_in_panel(viewer_session &v, KeySym k, const std::vector<KeySym> &mods = {}) {
  xharness::move_to(v.dpy(), v.panel_root_x(empty_x), v.panel_root_y(empty_y));
  xharness::tap_key(v.dpy(), k, mods);
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, BallSpinLeft,
    ::testing::Values(
        leave_case{"tab_to_zoom", [](viewer_session &v) { tap_in_panel(v, XK_Tab); },
                   [](viewer_session &v) { tap_in_panel(v, XK_Tab, {XK_Shift_L}); }},
        leave_case{"press_on_an_empty_spot", [](viewer_session &v) { click_panel(v, empty_x, empty_y); },
                   [](viewer_session &v) { tap_in_panel(v, XK_Tab); }},
        leave_case{"press_on_zoom", [](viewer_session &v) { click_panel(v, zoom_x, zoom_y); },
                   [](viewer_session &v) { tap_in_panel(v, XK_Tab, {XK_Shift_L}); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BallSpin, SpaceStopsItAndABallLetGoAtRestDoesNotSpin) {
  viewer_session viewer;
  drag_in_panel(viewer, ball_x, ball_y, straight(30, 10, 6), {}, false, 0.005);
  ASSERT_TRUE(spinning(viewer));
  xharness::tap_key(viewer.dpy(), XK_space);
  const std::vector<float> stopped = stopped_rotation(viewer);

  const std::vector<float> dragged =
      ball_model::as_floats(ball_model::turn_for_drag(30, 0) * spin_meter::as_dmat4(stopped));
  drag_in_panel(viewer, ball_x, ball_y, straight(30, 0, 6),
                [&] { return rotation_is(viewer, dragged); }, true, 0.005);
  // The release must not start a spin. A resize sent after it leaves the
  // ball alone and shows: once it has, the release has been handled.
  viewer.resize(500, 520);
  EXPECT_FALSE(turns_across_frames(viewer)) << "a ball let go at rest spins";
  EXPECT_FALSE(turns_across_frames(viewer)) << "a ball let go at rest spins";
  expect_rotation(rotation_of(viewer), dragged);
}

// Tab, Shift-Tab and the arrows in the panel are the rows of lock_keys_test's
// table, its unlocked run among them.

TEST(PanelKeys, EscTypedInThePanelDoesNotEndTheProgram) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  xharness::move_to(dpy, viewer.panel_root_x(empty_x), viewer.panel_root_y(empty_y));
  xharness::tap_key(dpy, XK_Escape);
  // The program goes on answering: zoom drags sent after the Esc take
  // effect, one after another, for two seconds.
  const auto since = std::chrono::steady_clock::now();
  float expected = 0;
  while (std::chrono::steady_clock::now() - since < std::chrono::seconds(2)) {
    expected += 0.1f;
    drag_in_panel(viewer, zoom_x, zoom_y, straight(0, -5, 1),
                  [&] { return zoom_is(viewer, expected, 1e-4f); });
    ASSERT_TRUE(viewer.alive()) << "Esc in the panel ended it";
    ASSERT_NEAR(zoom_near(viewer, expected, 1e-4f), expected, 1e-4) << "the program stopped answering";
  }
  ASSERT_TRUE(viewer.alive()) << "Esc in the panel ended it";
  // Over the scene, Esc still ends it.
  xharness::move_to(dpy, viewer.root_x(250), viewer.root_y(100));
  xharness::tap_key(dpy, XK_Escape);
  const auto status = viewer.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

}  // namespace
