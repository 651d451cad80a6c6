// The toolkit's panel window in a program that never asks it to re-place its
// panels (plain_reshape_program.cpp): the window still opens, docked along the
// bottom edge at its packed size, and is drawn with the panel's background.
#include <gtest/gtest.h>

#include "xharness.h"

namespace {

TEST(ToolkitPanel, OpensWhenTheProgramNeverCallsReshape) {
  xharness::Xvfb server;
  xharness::Process app(PLAIN_RESHAPE_PROGRAM, {PLAIN_RESHAPE_PROGRAM}, server.name());
  Display *dpy = server.display();
  const Window w = xharness::find_window_by_pid(dpy, app.pid(), 20.0);
  ASSERT_NE(w, 0u) << app.output();

  xharness::ChildWindow panel{};
  ASSERT_TRUE(xharness::wait_until(
      [&] {
        for (const xharness::ChildWindow &c : xharness::child_windows(dpy, w))
          if (c.viewable) return panel = c, true;
        return false;
      },
      10.0))
      << "no panel window opened:\n" << app.output();
  EXPECT_EQ(panel.rect, (xharness::Rect{0, 120, 300, 80}));

  // Panel grey at a spot with no control, the program's blue above it.
  const xharness::PixelTest panel_grey = xharness::near_colour({204, 204, 204}, 2);
  const xharness::PixelTest blue = xharness::near_colour({0, 0, 255}, 2);
  const bool drawn = xharness::wait_until(
      [&] {
        const xharness::Image img = xharness::capture(dpy, w);
        return panel_grey(img.at(250, 160)) && blue(img.at(150, 50));
      },
      10.0);
  if (!drawn) xharness::save_on_failure(xharness::capture(dpy, w), "plain-reshape-program");
  EXPECT_TRUE(drawn);
}

}  // namespace
