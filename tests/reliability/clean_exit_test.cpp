// The viewer used for a few seconds (a few hundred frames: a flicked ball,
// zoom drags, keys in the panel, a resize) and then ended with Esc in the
// scene exits with status 0 and says nothing. In the sanitized build that
// exit is also where LeakSanitizer looks, so a leak fails this case.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "viewer_support/panel_geometry.h"
#include "viewer_support/viewer_session.h"

namespace {

using namespace panel_geometry;

TEST(CleanExit, EscAfterAFewSecondsOfUseEndsWithStatusZero) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const auto panel_x = [&](int x) { return viewer.panel_root_x(x); };
  const auto panel_y = [&](int y) { return viewer.panel_root_y(y); };

  xharness::drag(dpy, panel_x(ball_x), panel_y(ball_y), panel_x(ball_x + 30), panel_y(ball_y - 10),
                 6, 1, {}, 0.005);  // let go while moving: it spins
  xharness::sleep_s(1.0);  // a second of frames with it spinning
  xharness::drag(dpy, panel_x(zoom_x), panel_y(zoom_y), panel_x(zoom_x), panel_y(zoom_y - 50));
  xharness::drag(dpy, panel_x(zoom_x), panel_y(zoom_y), panel_x(zoom_x), panel_y(zoom_y + 20), 5, 1,
                 {XK_Shift_L});
  xharness::move_to(dpy, panel_x(empty_x), panel_y(empty_y));
  for (KeySym k : {XK_Tab, XK_Up, XK_Left, XK_space, XK_Tab, XK_Down, XK_Escape, XK_Tab})
    xharness::tap_key(dpy, k);
  viewer.resize(640, 300);
  viewer.resize(500, 500);
  xharness::sleep_s(1.0);  // and another of frames at rest
  ASSERT_TRUE(viewer.alive()) << viewer.process().output();

  xharness::move_to(dpy, viewer.root_x(250), viewer.root_y(100));
  xharness::tap_key(dpy, XK_Escape);
  const auto status = viewer.process().wait_exit(30.0);
  ASSERT_TRUE(status.has_value()) << "still running after Esc";
  EXPECT_EQ(*status, 0) << viewer.process().output();
  EXPECT_EQ(viewer.process().output(), "");
}

}  // namespace
