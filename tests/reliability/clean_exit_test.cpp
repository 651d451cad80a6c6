// The viewer used for a few hundred frames (a flicked ball, zoom drags, keys
// in the panel, a resize, frames at rest) and then ended with Esc in the
// scene exits with status 0 and says nothing. In the sanitized build that
// exit is also where LeakSanitizer looks, so a leak fails this case.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "viewer_support/damage_counter.h"
#include "viewer_support/panel_geometry.h"
#include "viewer_support/viewer_session.h"

namespace {

using namespace panel_geometry;

TEST(CleanExit, EscAfterAFewSecondsOfUseEndsWithStatusZero) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const auto panel_x = [&](int x) { return viewer.panel_root_x(x); };
  const auto panel_y = [&](int y) { return viewer.panel_root_y(y); };

  // Frames are counted in the scene's part of the window, clear of the panel.
  damage_counter scene(viewer_server().name(), viewer.window(), xharness::rect{0, 0, 500, 500 - height});
  const auto frames = [&](int n) {
    int seen = 0;
    xharness::patience p = viewer.patience();
    return xharness::wait_until([&] { return (seen += scene.take()) >= n; }, p, 0.002);
  };
  const auto rotation = [&] { return viewer.memory().floats("user_rotation", 16); };

  xharness::drag(dpy, panel_x(ball_x), panel_y(ball_y), panel_x(ball_x + 30), panel_y(ball_y - 10),
                 6, 1, {}, 0.005);  // let go while moving: it spins
  // A couple of hundred frames with it spinning: it turns on across them.
  std::vector<float> before = rotation();
  scene.take();
  ASSERT_TRUE(frames(200)) << "the scene should be drawn all the time";
  EXPECT_NE(rotation(), before) << "the flicked ball should spin";
  xharness::drag(dpy, panel_x(zoom_x), panel_y(zoom_y), panel_x(zoom_x), panel_y(zoom_y - 50));
  xharness::drag(dpy, panel_x(zoom_x), panel_y(zoom_y), panel_x(zoom_x), panel_y(zoom_y + 20), 5, 1,
                 {XK_Shift_L});
  xharness::move_to(dpy, panel_x(empty_x), panel_y(empty_y));
  for (KeySym k : {XK_Tab, XK_Up, XK_Left, XK_space, XK_Tab, XK_Down, XK_Escape, XK_Tab})
    xharness::tap_key(dpy, k);
  viewer.resize(640, 300);
  viewer.resize(500, 500);
  // And a couple of hundred at rest (space stopped the spin).
  before = rotation();
  scene.take();
  ASSERT_TRUE(frames(200)) << "the scene should be drawn all the time";
  EXPECT_EQ(rotation(), before);
  ASSERT_TRUE(viewer.alive()) << viewer.process().output();

  xharness::move_to(dpy, viewer.root_x(250), viewer.root_y(100));
  xharness::tap_key(dpy, XK_Escape);
  const auto status = viewer.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running after Esc";
  EXPECT_EQ(*status, 0) << viewer.process().output();
  EXPECT_EQ(viewer.process().output(), "");
}

}  // namespace
