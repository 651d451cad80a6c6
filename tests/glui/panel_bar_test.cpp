// The toolkit's panel with a separator bar between its columns
// (add_column(1), panel_program.cpp's "bar"), pinned by its reference picture
// (tests/glui/reference/): a two-pixel grey and white line in the gap
// between the ball and "Zoom", the rest as without it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "viewer_support/reference_picture.h"
#include "xharness.h"

namespace {

std::string panel_program() { return xharness::program_path("PANEL_PROGRAM", PANEL_PROGRAM); }

TEST(PanelBar, IsItsReferencePicture) {
  xharness::xvfb server;
  Display *dpy = server.display();
  xharness::frame_watch since_start(dpy);
  xharness::child_process app(panel_program(), {panel_program(), "bar"}, server.name());
  xharness::patience opening(app.pid(), {server.pid()});
  const Window w = xharness::find_window_by_pid(dpy, app.pid(), opening);
  ASSERT_NE(w, 0u) << opening.why() << "; " << app.describe();
  std::optional<xharness::child_window> panel;
  xharness::patience docking(app.pid(), {server.pid()});
  ASSERT_TRUE(xharness::wait_until([&] { return (panel = xharness::viewable_child(dpy, w)).has_value(); },
                                   docking))
      << "no panel window opened: " << docking.why() << "; " << app.describe();
  ASSERT_EQ(panel->area, (xharness::rect{0, 120, 300, 80}));
  const xharness::image seen = xharness::capture_settled(dpy, w, since_start, panel->area);
  EXPECT_TRUE(matches_reference(seen, REFERENCE_PICTURES, "panel-with-bar"));
}

}  // namespace
