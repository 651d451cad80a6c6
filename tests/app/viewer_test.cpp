// The real viewer on a private X server, driven with real input: its window,
// Esc, ordinary input in the scene, the default view, the idle redraw and
// resizes.
#include <gtest/gtest.h>

#include <cmath>

#include <X11/keysym.h>

#include "viewer_support/panel_geometry.h"
#include "viewer_support/panel_input.h"
#include "viewer_support/scene_model.h"
#include "viewer_support/viewer_session.h"

namespace {

TEST(Window, OpensAt200x200Sized500x500AndTitledWithItsPathAsPassed) {
  for (const std::string &argv0 : {viewer_exe(), std::string("./scene-viewer"),
                                  std::string("viewer with spaces")}) {
    viewer_session viewer(argv0);
    EXPECT_EQ(xharness::window_title(viewer.dpy(), viewer.window()), argv0);
    EXPECT_EQ(viewer.rect(), (xharness::rect{200, 200, 500, 500}));
  }
}

TEST(Keys, EscInTheSceneEndsTheProgramAtOnceWithStatusZero) {
  viewer_session viewer;
  xharness::move_to(viewer.dpy(), viewer.root_x(250), viewer.root_y(100));
  xharness::tap_key(viewer.dpy(), XK_Escape);
  const auto status = viewer.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running after Esc";
  EXPECT_EQ(*status, 0) << viewer.process().output();
}

// Judged once a zoom drag sent after all of it has shown: the picture is
// then the default view at that zoom and nothing else.
TEST(Input, OrdinaryInputInTheSceneChangesNothing) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const int x = viewer.root_x(250), y = viewer.root_y(150);

  xharness::move_to(dpy, x, y);
  for (KeySym k : {XK_a, XK_q, XK_space, XK_Return, XK_Tab, XK_Up, XK_F1}) xharness::tap_key(dpy, k);
  xharness::tap_key(dpy, XK_x, {XK_Shift_L});
  xharness::tap_key(dpy, XK_c, {XK_Control_L});
  for (unsigned b : {1u, 2u, 3u, 4u, 5u}) xharness::click(dpy, x, y, b);
  xharness::drag(dpy, x, y, x + 120, y + 80, 12);
  xharness::drag(dpy, x, y, x - 100, y - 60, 8, 3, {XK_Shift_L});
  for (int i = 0; i < 20; ++i) xharness::move_to(dpy, x + 5 * i, y + 3 * i);  // hover

  // 50 px up at 0.02 a pixel.
  const int zx = viewer.panel_root_x(panel_geometry::zoom_x), zy = viewer.panel_root_y(panel_geometry::zoom_y);
  xharness::drag(dpy, zx, zy, zx, zy - 50, 10);
  const auto zoom = [&] { return viewer.memory().floats("user_offset", 3); };
  xharness::patience zooming = viewer.patience();
  xharness::wait_until([&] { return std::abs(zoom()[2] - 1.0f) < 1e-5f; }, zooming);
  ASSERT_TRUE(viewer.alive()) << viewer.process().output();
  const std::vector<float> offset = zoom();
  EXPECT_EQ(offset[0], 0.0f);
  EXPECT_EQ(offset[1], 0.0f);
  EXPECT_NEAR(offset[2], 1.0f, 1e-5);
  const process_memory memory = viewer.memory();
  EXPECT_EQ(memory.floats("user_rotation", 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(memory.value("view_aspect"), 500.0f / 420.0f);
  EXPECT_TRUE(same_picture(viewer.scene_area(), reference_scene(500, 500, 1.0f), current_test_name()));
}

// The wiring, not the picture itself: the viewer shows what its own frame
// code draws in a program of its own (scene-reference) at the default view,
// in the area above the panel. What that frame code draws is held against
// a model worked out on its own in scene_gl_test.
TEST(Wiring, DefaultViewMatchesItsOwnFrameCodeInAProgramOfItsOwn) {
  viewer_session viewer;
  EXPECT_TRUE(same_picture(viewer.scene_area(), reference_scene(500, 500), current_test_name()));
  const process_memory memory = viewer.memory();
  EXPECT_EQ(memory.value("view_aspect"), 500.0f / 420.0f);
  EXPECT_EQ(memory.floats("user_offset", 3), std::vector<float>(3, 0.0f));
  EXPECT_EQ(memory.floats("user_rotation", 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

// The toolkit's idle work and its callbacks leave the panel's window current;
// the program's idle callback must still redraw the scene, at every pass:
// with the pointer over the panel after a key typed there, and while a
// flicked ball spins, the scene is drawn frame after frame.
TEST(Idle, TheSceneIsDrawnAtEveryPassAfterInputInThePanelAndWhileTheBallSpins) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  xharness::move_to(dpy, viewer.panel_root_x(panel_geometry::empty_x),
                    viewer.panel_root_y(panel_geometry::empty_y));
  xharness::tap_key(dpy, XK_Tab);
  EXPECT_TRUE(viewer.wait_frames(10)) << "the scene is not drawn after a key in the panel";

  // Let go while moving.
  drag_in_panel(viewer, panel_geometry::ball_x, panel_geometry::ball_y, straight(30, 0, 6), {}, false, 0.005);
  xharness::patience spinning = viewer.patience();
  ASSERT_TRUE(xharness::wait_until([&] { return rotation_of(viewer)[0] < 0.999f; }, spinning)) << "no spin";
  for (int i = 0; i < 3; ++i) {
    const std::vector<float> before = rotation_of(viewer);
    ASSERT_TRUE(viewer.wait_frames(2)) << "the scene is not drawn while the ball spins";
    EXPECT_NE(rotation_of(viewer), before) << "the ball stopped spinning";
  }
}

struct size_case {
  int width, height;
};

class Resize : public ::testing::TestWithParam<size_case> {};

// After each resize the scene fills exactly the area above the panel's strip,
// with the projection following that area's shape.
TEST_P(Resize, SceneFillsTheFreeAreaAndComesBackAfterwards) {
  const size_case c = GetParam();
  viewer_session viewer;
  viewer.resize(c.width, c.height);
  // Docked along the new bottom edge, as wide as the window (or its two
  // controls, if wider), as high as before.
  EXPECT_EQ(viewer.panel_rect(),
            (xharness::rect{0, c.height - panel_geometry::height,
                            std::max(c.width, panel_geometry::packed_width), panel_geometry::height}));
  // The free area's shape, or the last one while it has no height.
  const float aspect = viewer.memory().value("view_aspect");
  if (c.height > scene_model::panel_height) {
    EXPECT_FLOAT_EQ(aspect, float(c.width) / float(c.height - scene_model::panel_height));
    EXPECT_TRUE(same_picture(viewer.scene_area(), reference_scene(c.width, c.height),
                             current_test_name() + "-resized"));
  } else {
    EXPECT_FLOAT_EQ(aspect, 500.0f / 420.0f);
  }
  ASSERT_TRUE(viewer.alive()) << viewer.process().output();

  viewer.resize(500, 500);
  EXPECT_TRUE(same_picture(viewer.scene_area(), reference_scene(500, 500),
                           current_test_name() + "-back"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resize,
                         ::testing::Values(size_case{800, 500}, size_case{500, 800},
                                           size_case{300, 200}, size_case{900, 120},
                                           size_case{400, 80},  // no free height at all
                                           size_case{400, 40},  // shorter than the panel
                                           size_case{1, 1}));

}  // namespace
