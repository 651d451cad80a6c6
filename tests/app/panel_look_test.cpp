// The panel's own look, pinned by reference pictures (tests/app/reference/):
// the viewer's panel at rest with no control active, with the ball active,
// with "Zoom" active, and with none active again after Tab has gone round.
// Tab with the pointer over the panel makes the next control the active one.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <ostream>

#include "viewer_support/panel_geometry.h"
#include "viewer_support/reference_picture.h"
#include "viewer_support/viewer_session.h"

namespace {

using namespace panel_geometry;

struct look_case {
  const char *name;
  int tabs;               // typed over the panel, one drawing each
  const char *reference;  // the picture the panel must then show
};

void PrintTo(const look_case &c, std::ostream *os) { *os << c.name; }

class PanelLook : public ::testing::TestWithParam<look_case> {};

TEST_P(PanelLook, IsItsReferencePicture) {
  const look_case c = GetParam();
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  xharness::move_to(dpy, viewer.panel_root_x(empty_x), viewer.panel_root_y(empty_y));
  for (int i = 0; i < c.tabs; ++i) {
    xharness::frame_watch typed = viewer.watch();
    xharness::tap_key(dpy, XK_Tab);
    ASSERT_TRUE(typed.wait_drawn(viewer.panel(), 10.0)) << "Tab " << i + 1 << " was not drawn";
  }
  const xharness::image panel = xharness::crop(viewer.picture(), viewer.panel_rect());
  EXPECT_TRUE(matches_reference(panel, REFERENCE_PICTURES, c.reference));
}

INSTANTIATE_TEST_SUITE_P(Looks, PanelLook,
                         ::testing::Values(look_case{"at_rest", 0, "panel-at-rest"},
                                           look_case{"ball_active", 1, "panel-ball-active"},
                                           look_case{"zoom_active", 2, "panel-zoom-active"},
                                           look_case{"none_active_again", 3, "panel-at-rest"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
