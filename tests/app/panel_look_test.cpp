// The panel's own look, pinned by reference pictures (tests/app/reference/):
// the viewer's panel at rest with no control active, with the ball active and
// with "Zoom" active; and with none active again after Tab has gone round, as
// at rest. Tab with the pointer over the panel makes the next control the
// active one.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <ostream>

#include "viewer_support/panel_geometry.h"
#include "viewer_support/reference_picture.h"
#include "viewer_support/viewer_session.h"

namespace {

using namespace panel_geometry;

// Types Tab over the panel `tabs` times, each once the last has been drawn,
// and returns the panel's picture then.
xharness::image panel_after_tabs(viewer_session &viewer, int tabs) {
  Display *dpy = viewer.dpy();
  xharness::move_to(dpy, viewer.panel_root_x(empty_x), viewer.panel_root_y(empty_y));
  for (int i = 0; i < tabs; ++i) {
    xharness::frame_watch typed = viewer.watch();
    xharness::tap_key(dpy, XK_Tab);
    EXPECT_TRUE(typed.wait_drawn(viewer.panel(), 10.0)) << "Tab " << i + 1 << " was not drawn";
  }
  return xharness::crop(viewer.picture(), viewer.panel_rect());
}

struct look_case {
  const char *name;
  int tabs;
  const char *reference;  // the picture the panel must then show
};

void PrintTo(const look_case &c, std::ostream *os) { *os << c.name; }

class PanelLook : public ::testing::TestWithParam<look_case> {};

TEST_P(PanelLook, IsItsReferencePicture) {
  const look_case c = GetParam();
  viewer_session viewer;
  EXPECT_TRUE(matches_reference(panel_after_tabs(viewer, c.tabs), REFERENCE_PICTURES, c.reference));
}

INSTANTIATE_TEST_SUITE_P(Looks, PanelLook,
                         ::testing::Values(look_case{"at_rest", 0, "panel-at-rest"},
                                           look_case{"ball_active", 1, "panel-ball-active"},
                                           look_case{"zoom_active", 2, "panel-zoom-active"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Round to no control again, nothing of the active controls' marks is left.
TEST(PanelLookAfterTab, RoundToNoControlIsThePictureAtRest) {
  viewer_session viewer;
  const xharness::image at_rest = panel_after_tabs(viewer, 0);
  const xharness::image round = panel_after_tabs(viewer, 3);
  if (!xharness::images_match(round, at_rest)) {
    xharness::save_on_failure(round, current_test_name() + "-seen");
    xharness::save_on_failure(at_rest, current_test_name() + "-at-rest");
    ADD_FAILURE() << xharness::compare(round, at_rest, 2).differing_pixels
                  << " pixels differ from the picture at rest (8 allowed)";
  }
}

}  // namespace
