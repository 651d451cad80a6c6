// The lock keys are not modifiers of the panel's keys and drags: with Caps
// Lock or Num Lock on (locked through XTEST, as a person's key press would),
// Tab still goes forward and Shift-Tab back, and arrows and "Zoom" drags keep
// their plain step unless Shift is really held.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cmath>
#include <vector>

#include "viewer_support/ball_model.h"
#include "viewer_support/panel_geometry.h"
#include "viewer_support/viewer_session.h"

namespace {

using panel_geometry::empty_x;
using panel_geometry::empty_y;
using panel_geometry::zoom_x;
using panel_geometry::zoom_y;

float zoom_of(const viewer_session &v) { return v.memory().floats("user_offset", 3)[2]; }

float zoom_near(const viewer_session &v, float expected) {
  const float tolerance = 1e-4f * std::max(1.0f, std::abs(expected));
  xharness::wait_until([&] { return std::abs(zoom_of(v) - expected) <= tolerance; }, 10.0);
  return zoom_of(v);
}

std::vector<float> rotation_near(const viewer_session &v, const std::vector<float> &expected) {
  const auto read = [&] { return v.memory().floats("user_rotation", 16); };
  xharness::wait_until(
      [&] {
        const std::vector<float> r = read();
        for (size_t i = 0; i < 16; ++i)
          if (std::abs(r[i] - expected[i]) > 1e-5f) return false;
        return true;
      },
      10.0);
  return read();
}

void expect_rotation(const std::vector<float> &seen, const std::vector<float> &expected) {
  ASSERT_EQ(seen.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5) << "element " << i;
}

// Locks the given lock keys for the life of the object (one tap each), and
// unlocks them again, since the server outlives a viewer.
class locked {
 public:
  locked(Display *dpy, std::vector<KeySym> keys) : dpy_(dpy), keys_(std::move(keys)) {
    for (KeySym k : keys_) xharness::tap_key(dpy_, k);
  }
  // The lock keys' modifiers are all locked now.
  bool on() const {
    XkbStateRec state;
    XkbGetState(dpy_, XkbUseCoreKbd, &state);
    for (KeySym k : keys_) {
      const unsigned mask = XkbKeysymToModifiers(dpy_, k);
      if (!mask || (state.locked_mods & mask) != mask) return false;
    }
    return true;
  }
  ~locked() {
    for (KeySym k : keys_) xharness::tap_key(dpy_, k);
  }

 private:
  Display *dpy_;
  std::vector<KeySym> keys_;
};

struct lock_case {
  const char *name;
  std::vector<KeySym> keys;
};

class LockKeys : public ::testing::TestWithParam<lock_case> {};

TEST_P(LockKeys, LeaveTabArrowsAndZoomDragsAsTheyAre) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const locked lock(dpy, GetParam().keys);
  ASSERT_TRUE(lock.on());
  xharness::move_to(dpy, viewer.panel_root_x(empty_x), viewer.panel_root_y(empty_y));

  xharness::tap_key(dpy, XK_Tab);  // forward: the ball
  xharness::tap_key(dpy, XK_Right);
  const std::vector<float> turned = ball_model::as_floats(ball_model::turn_for_drag(6, 0));
  expect_rotation(rotation_near(viewer, turned), turned);

  xharness::tap_key(dpy, XK_Tab);  // the zoom control
  xharness::tap_key(dpy, XK_Up);
  EXPECT_NEAR(zoom_near(viewer, 0.12f), 0.12f, 1e-5);
  xharness::tap_key(dpy, XK_Up, {XK_Shift_L});
  EXPECT_NEAR(zoom_near(viewer, 12.12f), 12.12f, 1e-3);

  xharness::tap_key(dpy, XK_Tab);                 // none
  xharness::tap_key(dpy, XK_Tab, {XK_Shift_L});   // back to the zoom control
  xharness::tap_key(dpy, XK_Down);
  EXPECT_NEAR(zoom_near(viewer, 12.0f), 12.0f, 1e-3);
  xharness::tap_key(dpy, XK_Tab, {XK_Shift_L});   // back to the ball
  xharness::tap_key(dpy, XK_Left);
  const std::vector<float> identity = ball_model::as_floats(glm::dmat4(1.0));
  expect_rotation(rotation_near(viewer, identity), identity);

  // A 40-pixel drag up: 0.8 plain, 80 with Shift.
  xharness::drag(dpy, viewer.panel_root_x(zoom_x), viewer.panel_root_y(zoom_y),
                 viewer.panel_root_x(zoom_x), viewer.panel_root_y(zoom_y - 40));
  EXPECT_NEAR(zoom_near(viewer, 12.8f), 12.8f, 1e-3);
  xharness::drag(dpy, viewer.panel_root_x(zoom_x), viewer.panel_root_y(zoom_y),
                 viewer.panel_root_x(zoom_x), viewer.panel_root_y(zoom_y - 40), 10, 1,
                 {XK_Shift_L});
  EXPECT_NEAR(zoom_near(viewer, 92.8f), 92.8f, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Locks, LockKeys,
                         ::testing::Values(lock_case{"CapsLock", {XK_Caps_Lock}},
                                           lock_case{"NumLock", {XK_Num_Lock}},
                                           lock_case{"CapsAndNumLock", {XK_Caps_Lock, XK_Num_Lock}}),
                         [](const ::testing::TestParamInfo<lock_case> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
