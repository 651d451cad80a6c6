// The panel's own look, pinned by reference pictures (tests/app/reference/):
// the viewer's panel at rest with no control active, with the ball active and
// with "Zoom" active, with the ball turned round by arrow nudges (its far
// side in view); and with none active again after Tab has gone round, as at
// rest. Tab with the pointer over the panel makes the next control the
// active one; an arrow nudges it.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <ostream>
#include <vector>

#include "viewer_support/panel_geometry.h"
#include "viewer_support/reference_picture.h"
#include "viewer_support/viewer_session.h"

namespace {

using namespace panel_geometry;

// Types Tab over the panel `tabs` times, then the `keys`, each once the last
// has been drawn, and returns the panel's picture then.
xharness::image panel_after_keys(viewer_session &viewer, int tabs, const std::vector<KeySym> &keys = {}) {
  Display *dpy = viewer.dpy();
  xharness::move_to(dpy, viewer.panel_root_x(empty_x), viewer.panel_root_y(empty_y));
  std::vector<KeySym> typed_keys(size_t(tabs), XK_Tab);
  typed_keys.insert(typed_keys.end(), keys.begin(), keys.end());
  for (size_t i = 0; i < typed_keys.size(); ++i) {
    xharness::frame_watch typed = viewer.watch();
    xharness::tap_key(dpy, typed_keys[i]);
    xharness::patience drawing = viewer.patience();
    EXPECT_TRUE(xharness::wait_until([&] { return typed.drawn(viewer.panel()); }, drawing, 0.005))
        << "key " << i + 1 << " was not drawn: " << drawing.why();
  }
  return xharness::crop(viewer.picture(), viewer.panel_rect());
}

// 13 nudges right and 13 up, 6.88 degrees each: the ball turned nearly
// half round about each screen axis.
std::vector<KeySym> turned_round() {
  std::vector<KeySym> keys(13, XK_Right);
  keys.insert(keys.end(), 13, XK_Up);
  return keys;
}

struct look_case {
  const char *name;
  int tabs;
  std::vector<KeySym> keys;  // typed after the tabs
  const char *reference;     // the picture the panel must then show
};

void PrintTo(const look_case &c, std::ostream *os) { *os << c.name; }

class PanelLook : public ::testing::TestWithParam<look_case> {};

TEST_P(PanelLook, IsItsReferencePicture) {
  const look_case c = GetParam();
  viewer_session viewer;
  EXPECT_TRUE(matches_reference(panel_after_keys(viewer, c.tabs, c.keys), REFERENCE_PICTURES, c.reference));
}

INSTANTIATE_TEST_SUITE_P(Looks, PanelLook,
                         ::testing::Values(look_case{"at_rest", 0, {}, "panel-at-rest"},
                                           look_case{"ball_active", 1, {}, "panel-ball-active"},
                                           look_case{"zoom_active", 2, {}, "panel-zoom-active"},
                                           look_case{"ball_turned_round", 1, turned_round(),
                                                     "panel-ball-turned-round"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Round to no control again, nothing of the active controls' marks is left.
TEST(PanelLookAfterTab, RoundToNoControlIsThePictureAtRest) {
  viewer_session viewer;
  const xharness::image at_rest = panel_after_keys(viewer, 0);
  const xharness::image round = panel_after_keys(viewer, 3);
  if (!xharness::images_match(round, at_rest)) {
    xharness::save_on_failure(round, current_test_name() + "-seen");
    xharness::save_on_failure(at_rest, current_test_name() + "-at-rest");
    ADD_FAILURE() << xharness::compare(round, at_rest, 2).differing_pixels
                  << " pixels differ from the picture at rest (8 allowed)";
  }
}

}  // namespace
