// A seeded storm of real input over the scene and the panel for a bounded
// time: moves, clicks of every button (the wheel included), drags with and
// without Shift, Ctrl and Alt, keys in the scene (never one that types Esc
// there), Tab, arrows, space and Esc in the panel. Afterwards the viewer is
// alive, its values are sound, a zoom drag still moves the scene by the
// amount it should, and the picture is the scene at the values read back.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <set>
#include <utility>

#include "viewer_support/panel_geometry.h"
#include "viewer_support/scene_model.h"
#include "viewer_support/viewer_session.h"
#include "reliability.h"

namespace {

using namespace panel_geometry;
constexpr int panel_h = panel_geometry::height;
constexpr int screen_w = 1280, screen_h = 1024;
constexpr unsigned buttons = 7;  // left, middle, right, the wheel's four ways

// Real input through XTEST that keeps count of the events sent and of what
// it holds down, and lets all of that go when it ends, whatever happened.
class input {
 public:
  explicit input(Display *dpy) : dpy_(dpy) {}
  ~input() {
    for (unsigned b : buttons_) xharness::button(dpy_, b, false);
    for (KeySym k : keys_) xharness::key(dpy_, k, false);
  }
  input(const input &) = delete;
  input &operator=(const input &) = delete;

  void move(int x, int y) {
    xharness::move_to(dpy_, x, y);
    x_ = x, y_ = y;
    ++events;
  }
  void button(unsigned b, bool down) {
    if (down == (buttons_.count(b) != 0)) return;
    xharness::button(dpy_, b, down);
    if (down) buttons_.insert(b); else buttons_.erase(b);
    ++events;
  }
  void key(KeySym k, bool down) {
    if (down == (keys_.count(k) != 0)) return;
    xharness::key(dpy_, k, down);
    if (down) keys_.insert(k); else keys_.erase(k);
    ++events;
  }
  void hold(const std::vector<KeySym> &mods, bool down) {
    for (KeySym m : mods) key(m, down);
  }
  void tap(KeySym k, const std::vector<KeySym> &mods) {
    hold(mods, true);
    key(k, true);
    key(k, false);
    hold(mods, false);
  }
  int x() const { return x_; }
  int y() const { return y_; }

  long events = 0;

 private:
  Display *dpy_;
  std::set<unsigned> buttons_;
  std::set<KeySym> keys_;
  int x_ = 0, y_ = 0;
};

// Keys typed over the scene. Esc is not among them, and neither are the keys
// that Xlib turns into the Esc character when Ctrl is held ('[', '{' and '3').
const KeySym scene_keys[] = {
    XK_a, XK_q, XK_z, XK_x, XK_1, XK_2, XK_4, XK_0, XK_space, XK_Return, XK_Tab,
    XK_BackSpace, XK_Delete, XK_Insert, XK_Home, XK_End, XK_Page_Up, XK_Page_Down,
    XK_Left, XK_Right, XK_Up, XK_Down, XK_F1, XK_F5, XK_F12, XK_minus, XK_equal,
    XK_bracketright, XK_semicolon, XK_comma, XK_period, XK_slash, XK_backslash, XK_grave};
// Keys typed over the panel, where Esc is one more key the panel ignores.
const KeySym panel_keys[] = {XK_Tab, XK_Tab, XK_Left, XK_Right, XK_Up, XK_Down,
                             XK_space, XK_Escape, XK_Return, XK_a};
const KeySym modifier_keys[] = {XK_Shift_L, XK_Control_L, XK_Alt_L};

class storm {
 public:
  storm(viewer_session &viewer, unsigned seed) : v_(viewer), in_(viewer.dpy()), rng_(seed) {}

  // Runs until `seconds` have passed; returns the events sent.
  long run(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      const int what = below(100);
      if (what < 20) in_.move(anywhere_x(), anywhere_y());
      else if (what < 35) click();
      else if (what < 65) drag();
      else if (what < 82) scene_key();
      else panel_key();
      ++actions_;
      pause();
    }
    return in_.events;
  }
  long actions() const { return actions_; }

 private:
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Root coordinates: mostly in the window, sometimes anywhere on screen.
  int anywhere_x() { return below(5) ? v_.root_x(between(0, 499)) : between(0, screen_w - 1); }
  int anywhere_y() { return below(5) ? v_.root_y(between(0, 499)) : between(0, screen_h - 1); }
  int scene_x() { return v_.root_x(between(0, 499)); }
  int scene_y() { return v_.root_y(between(0, 499 - panel_h)); }
  int panel_x() { return v_.panel_root_x(between(0, 499)); }
  int panel_y() { return v_.panel_root_y(between(0, panel_h - 1)); }

  std::vector<KeySym> some_modifiers() {
    std::vector<KeySym> mods;
    for (KeySym m : modifier_keys)
      if (below(4) == 0) mods.push_back(m);
    return mods;
  }

  void pause() {
    const int p = below(100);
    xharness::sleep_s(p < 95 ? 0.0005 * below(3) : p < 99 ? 0.02 : 0.1);
  }

  void click() {
    in_.move(anywhere_x(), anywhere_y());
    const unsigned b = unsigned(between(1, int(buttons)));
    in_.button(b, true);
    in_.button(b, false);
  }

  // A drag from a control, the panel or the scene: a few motions, small or
  // jumping anywhere, with modifiers held from before the press; let go at
  // once (a flick, on the ball) or after a pause.
  void drag() {
    const int from = below(100);
    if (from < 70) {
      const int x = from < 35 ? ball_x : zoom_x, y = from < 35 ? ball_y : zoom_y;
      in_.move(v_.panel_root_x(x + between(-24, 24)), v_.panel_root_y(y + between(-24, 24)));
    } else if (from < 80) {
      in_.move(panel_x(), panel_y());
    } else {
      in_.move(scene_x(), scene_y());
    }
    const std::vector<KeySym> mods = some_modifiers();
    const unsigned b = below(4) ? 1u : unsigned(between(2, int(buttons)));
    in_.hold(mods, true);
    in_.button(b, true);
    const int motions = between(1, 20);
    for (int i = 0; i < motions; ++i) {
      if (below(10) == 0) in_.move(anywhere_x(), anywhere_y());
      else in_.move(std::clamp(in_.x() + between(-15, 15), 0, screen_w - 1),
                    std::clamp(in_.y() + between(-15, 15), 0, screen_h - 1));
      const unsigned other = unsigned(between(1, int(buttons)));
      if (other != b && below(20) == 0) {  // another button pressed and let go on the way
        in_.button(other, true);
        in_.button(other, false);
      }
      xharness::sleep_s(0.001 * below(3));
    }
    if (below(5) == 0) xharness::sleep_s(0.12);
    in_.button(b, false);
    in_.hold(mods, false);
  }

  void scene_key() {
    in_.move(scene_x(), scene_y());
    in_.tap(scene_keys[below(int(std::size(scene_keys)))], some_modifiers());
  }

  void panel_key() {
    in_.move(panel_x(), panel_y());
    in_.tap(panel_keys[below(int(std::size(panel_keys)))], some_modifiers());
  }

  viewer_session &v_;
  input in_;
  std::mt19937 rng_;
  long actions_ = 0;
};

float zoom_of(const process_memory &memory) { return memory.floats("user_offset", 3)[2]; }

// Drags the "Zoom" control up by `travel` pixels (down when negative), with
// the modifiers held from the press, and waits until the viewer has written
// the value the drag should give. Returns the value read.
float zoom_drag(viewer_session &v, const process_memory &memory, int travel,
                const std::vector<KeySym> &mods = {}) {
  const float before = zoom_of(memory);
  const double per_pixel = 0.02 * (mods.empty() ? 1.0 : 100.0);
  const float expected = float(before + travel * per_pixel);
  const int x = v.panel_root_x(zoom_x), y = v.panel_root_y(zoom_y);
  xharness::drag(v.dpy(), x, y, x, y - travel, 4, 1, mods);
  const double tolerance = 1e-4 + 1e-6 * std::fabs(expected);
  xharness::patience writing = v.patience();
  const bool written = xharness::wait_until(
      [&] { return std::fabs(zoom_of(memory) - expected) <= tolerance; }, writing);
  EXPECT_TRUE(written) << "a zoom drag of " << travel << " pixels from " << before << " gave "
                       << zoom_of(memory) << ", not " << expected;
  return zoom_of(memory);
}

TEST(InputStorm, LeavesTheViewerAliveSoundAndResponsive) {
  const unsigned seed = reliability::run_seed();
  viewer_session viewer;
  long events = 0, actions = 0;
  {
    storm s(viewer, seed);
    events = s.run(15.0);
    actions = s.actions();
  }
  std::printf("events sent: %ld in %ld moves, clicks, drags and key strokes\n", events, actions);
  ASSERT_TRUE(viewer.alive()) << viewer.process().output();

  // Stop any spin, then wait until the ball's matrix holds still across a
  // few frames (it turns at every one while it spins).
  Display *dpy = viewer.dpy();
  xharness::click(dpy, viewer.panel_root_x(empty_x), viewer.panel_root_y(empty_y));
  const process_memory memory = viewer.memory();
  std::vector<float> rotation;
  xharness::patience stopping = viewer.patience();
  const bool still = xharness::wait_until(
      [&] {
        rotation = memory.floats("user_rotation", 16);
        viewer.wait_frames(3);
        return memory.floats("user_rotation", 16) == rotation;
      },
      stopping);
  ASSERT_TRUE(still) << "the ball kept turning after a press on the panel";

  EXPECT_EQ(reliability::rotation_fault(rotation), "");
  for (float f : memory.floats("user_offset", 3)) EXPECT_TRUE(std::isfinite(f)) << f;
  EXPECT_TRUE(std::isfinite(memory.value("view_aspect"))) << memory.value("view_aspect");
  for (float f : memory.floats("light_position", 4)) EXPECT_TRUE(std::isfinite(f)) << f;

  // Bring the zoom back into view with Shift drags (100 times the step),
  // then a plain drag of known travel must move the scene.
  float zoom = zoom_of(memory);
  std::printf("zoom after the storm: %g\n", double(zoom));
  for (int i = 0; i < 100 && std::fabs(zoom) > 1.0f; ++i)
    zoom = zoom_drag(viewer, memory, std::clamp(int(std::lround(-zoom / 2.0f)), -350, 350),
                     {XK_Shift_L});
  ASSERT_LE(std::fabs(zoom), 1.0f);
  const xharness::image before = viewer.scene_area();
  const float moved = zoom_drag(viewer, memory, 40);
  EXPECT_NEAR(moved - zoom, 40 * 0.02f, 1e-4f);
  const xharness::image after = viewer.scene_area();
  EXPECT_GT(xharness::compare(before, after, 2).differing_pixels, 100)
      << "the zoom drag did not move the scene";

  const std::vector<float> turned = memory.floats("user_rotation", 16);
  EXPECT_TRUE(same_picture(after, reference_scene(500, 500, moved, turned), current_test_name(),
                           turned_scene_tolerance));
  EXPECT_TRUE(viewer.alive()) << viewer.process().output();
}

}  // namespace
