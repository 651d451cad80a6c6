// The panel's keys and drags, with and without the lock keys: Tab goes
// forward through the ball, "Zoom" and no control, Shift-Tab back, arrows
// nudge the active control by its plain step and "Zoom" drags move 0.02 a
// pixel, unless Shift is really held. Caps Lock and Num Lock (locked through
// XTEST, as a person's key press would) change none of it, on key events and
// pointer events alike.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cmath>
#include <string>
#include <vector>

#include "viewer_support/ball_model.h"
#include "viewer_support/panel_geometry.h"
#include "viewer_support/panel_input.h"
#include "viewer_support/viewer_session.h"

namespace {

using namespace panel_geometry;

// Locks the given lock keys for the life of the object (one tap each), and
// unlocks them again, since the server outlives a viewer.
class locked {
 public:
  locked(Display *dpy, std::vector<KeySym> keys) : dpy_(dpy), keys_(std::move(keys)) {
    for (KeySym k : keys_) xharness::tap_key(dpy_, k);
  }
  // The lock keys' modifiers are all locked now, and no others.
  bool on() const {
    XkbStateRec state;
    XkbGetState(dpy_, XkbUseCoreKbd, &state);
    unsigned want = 0;
    for (KeySym k : keys_) {
      const unsigned mask = XkbKeysymToModifiers(dpy_, k);
      if (!mask) return false;
      want |= mask;
    }
    return state.locked_mods == want;
  }
  ~locked() {
    for (KeySym k : keys_) xharness::tap_key(dpy_, k);
  }

 private:
  Display *dpy_;
  std::vector<KeySym> keys_;
};

// One step of the key script: a key typed with the pointer over the panel,
// and the values it leaves: "Zoom" and the ball's turn, as the pixels of a
// rightward drag (turn_for_drag). A step that changes nothing is proved so
// by the next one that changes something: it shows exactly its own step.
struct key_step {
  KeySym key;
  bool shift;
  float zoom;
  int ball_dx;
  const char *what;
};

const key_step key_script[] = {
    {XK_Up, false, 0, 0, "nothing active yet: nothing moves"},
    {XK_Right, false, 0, 0, "nothing active yet: nothing turns"},
    {XK_Tab, false, 0, 0, "forward: the ball"},
    {XK_Right, false, 0, 6, "the ball turns by one step"},
    {XK_Tab, false, 0, 6, "forward: Zoom"},
    {XK_Up, false, 0.12f, 6, "Zoom's plain step"},
    {XK_Up, true, 12.12f, 6, "Zoom's step with Shift, a hundred times as far"},
    {XK_Tab, false, 12.12f, 6, "forward: no control"},
    {XK_Down, false, 12.12f, 6, "none active: nothing moves"},
    {XK_Tab, true, 12.12f, 6, "back: Zoom"},
    {XK_Down, false, 12.0f, 6, "Zoom's plain step back"},
    {XK_Tab, true, 12.0f, 6, "back: the ball"},
    {XK_Left, false, 12.0f, 0, "the ball turns back"},
};

float zoom_tolerance(float zoom) { return 1e-5f * std::max(1.0f, std::abs(zoom)); }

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
  const xharness::image before = viewer.picture();

  bool focus_checked = false;
  for (const key_step &s : key_script) {
    SCOPED_TRACE(s.what);
    xharness::frame_watch typed = viewer.watch();
    xharness::tap_key(dpy, s.key, s.shift ? std::vector<KeySym>{XK_Shift_L} : std::vector<KeySym>{});
    const std::vector<float> turn = ball_model::as_floats(ball_model::turn_for_drag(s.ball_dx, 0));
    expect_rotation(rotation_near(viewer, turn), turn);
    EXPECT_NEAR(zoom_near(viewer, s.zoom, zoom_tolerance(s.zoom)), s.zoom, zoom_tolerance(s.zoom));
    if (!focus_checked && s.key == XK_Tab) {
      // The first control made active shows it under the controls.
      const xharness::image focused = viewer.picture(typed);
      const xharness::rect labels{0, 500 - height + ball_label.y, packed_width - 1,
                                  height - ball_label.y};
      EXPECT_GT(xharness::compare(xharness::crop(focused, labels), xharness::crop(before, labels), 2)
                    .differing_pixels,
                10)
          << "the active control should show it";
      focus_checked = true;
    }
  }

  // Pointer events: a 40-pixel drag up, 0.8 plain, 80 with Shift held.
  struct drag_step {
    std::vector<KeySym> modifiers;
    float zoom;
  } drags[] = {{{}, 12.8f}, {{XK_Shift_L}, 92.8f}};
  for (const drag_step &d : drags) {
    {
      const xharness::held held(dpy, d.modifiers);
      drag_in_panel(viewer, zoom_x, zoom_y, straight(0, -40, 8));
    }
    EXPECT_NEAR(zoom_near(viewer, d.zoom, zoom_tolerance(d.zoom)), d.zoom, zoom_tolerance(d.zoom))
        << (d.modifiers.empty() ? "plain drag" : "drag with Shift");
  }
  const std::vector<float> identity = ball_model::as_floats(glm::dmat4(1.0));
  expect_rotation(rotation_of(viewer), identity);
  EXPECT_TRUE(same_picture(viewer.scene_area(), reference_scene(500, 500, zoom_of(viewer), identity),
                           current_test_name()));
}

INSTANTIATE_TEST_SUITE_P(Locks, LockKeys,
                         ::testing::Values(lock_case{"NoLock", {}},
                                           lock_case{"CapsLock", {XK_Caps_Lock}},
                                           lock_case{"NumLock", {XK_Num_Lock}},
                                           lock_case{"CapsAndNumLock", {XK_Caps_Lock, XK_Num_Lock}}),
                         [](const ::testing::TestParamInfo<lock_case> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
