// The viewer built for Windows, run under Wine, held against the native
// viewer: both on one private Xvfb, side by side, driven by the same real
// input (XTEST). After each step the scene above the panel's strip must be
// the same picture in both. Wine shows nothing on the screen of what OpenGL
// draws in a child window (the panel): it keeps it in an X window of its
// own, off the screen, whose pixels are read from the X server and held
// against the native tests' reference pictures and the native panel.
//
// Wine manages its windows itself here (the prefix's X11 Driver setting
// Managed = N), as Windows does: it draws the frame, and a drag of the frame
// runs Windows' own modal loop, as do its menus (the system menu, from the
// icon, a right click on the title bar or the keyboard); wine_window.exe
// tells when Windows holds the viewer in one, and whether it still answers
// messages. The Windows viewer is sized as a Windows
// program sizes a window, with SetWindowPos (wine_window.exe): Wine 10 no
// longer takes a size given to its window from the X side as a change of
// the Windows window, which then keeps its old size and is never reshaped.
//
// Run by scripts/test-windows.sh, which sets
//   WINE_VIEWER_EXE  the cross-built scene-viewer.exe (absolute path)
//   WINE_WINDOW_EXE  the cross-built wine_window.exe (absolute path)
//   WINE             the wine program (default: wine on PATH)
// and WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES for Wine itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "viewer_support/ball_model.h"
#include "viewer_support/damage_counter.h"
#include "viewer_support/late_drag.h"
#include "viewer_support/late_input.h"
#include "viewer_support/panel_geometry.h"
#include "viewer_support/panel_input.h"
#include "viewer_support/scene_model.h"
#include "viewer_support/spin_meter.h"
#include "viewer_support/viewer_session.h"
#include "xharness.h"

#include <X11/Xlib.h>  // after the others: its None and Bool macros break GoogleTest

namespace {

using panel_geometry::ball_x, panel_geometry::ball_y, panel_geometry::zoom_x, panel_geometry::zoom_y,
    panel_geometry::empty_x, panel_geometry::empty_y;

// The two windows do not overlap: the Windows viewer opens at about
// (200, 200), so the native one is moved to the right of it.
constexpr int native_left = 740, native_top = 200;

std::string env_or(const char *name, const std::string &fallback) {
  const char *v = std::getenv(name);
  return v && *v ? v : fallback;
}

// How Windows names a program given by its Linux path under Wine: on drive
// Z:, which is the root directory, with backslashes.
std::string windows_path(const std::string &linux_path) {
  std::string out = "Z:" + linux_path;
  for (char &c : out)
    if (c == '/') c = '\\';
  return out;
}

// How far a window's client lies inside its X window on each side.
struct margins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// One viewer's window, whichever program drew it: the X window, and where
// the client lies in it (Wine draws the Windows viewer's frame into it).
struct viewer_window {
  Display *dpy;
  Window w;
  margins frame;

  xharness::rect rect() const {
    const xharness::rect r = xharness::window_rect(dpy, w);
    return {r.x + frame.left, r.y + frame.top, r.w - frame.left - frame.right, r.h - frame.top - frame.bottom};
  }
  // The scene's part of the client, in the X window's pixels.
  xharness::rect scene_area() const {
    const xharness::rect r = rect();
    const xharness::rect s = scene_part(r.w, r.h);
    return {s.x + frame.left, s.y + frame.top, s.w, s.h};
  }
  xharness::image scene_now() const { return xharness::capture(dpy, w, scene_area()); }
  int panel_root_x(int x) const { return rect().x + x; }
  int panel_root_y(int y) const {
    const xharness::rect r = rect();
    return r.y + r.h - scene_model::panel_height + y;
  }
  xharness::image scene(double timeout_s = 10.0) const {
    return xharness::capture_stable(dpy, w, scene_area(), timeout_s);
  }

  // Presses at a panel point, moves by (dx, dy) in steps and lets go at rest,
  // so the ball does not keep spinning.
  void drag_in_panel(int x, int y, int dx, int dy, const std::vector<KeySym> &modifiers = {}) const {
    const xharness::held held(dpy, modifiers);
    const auto to_root = [&](int px, int py) { return glm::ivec2(panel_root_x(px), panel_root_y(py)); };
    ::drag_in_panel(dpy, to_root, x, y, straight(dx, dy, 10), {}, nullptr, true);
  }

  // Keys go to the window under the pointer (no window manager). A click on
  // the panel's background first leaves no control active.
  void keys_in_panel(bool click_first, const std::vector<std::pair<KeySym, std::vector<KeySym>>> &keys) const {
    xharness::move_to(dpy, panel_root_x(empty_x), panel_root_y(empty_y));
    if (click_first) xharness::click(dpy, panel_root_x(empty_x), panel_root_y(empty_y));
    for (const auto &[sym, modifiers] : keys) xharness::tap_key(dpy, sym, modifiers);
  }
};

using late_drag::lead, late_drag::last, late_drag::vertical, late_drag::last_step;

// The Windows viewer's window as Windows sees it, from wine_window.exe: its
// client size and its child windows' places, in the client's pixels.
struct windows_look {
  bool read = false;  // the helper ran and found the window
  int client_w = 0, client_h = 0;
  margins frame;        // how far the client lies inside the window's frame
  bool moving = false;  // Windows holds the window in a move or size loop
  bool in_menu = false;  // ... in a menu loop, or in menu mode
  bool answers = false;  // it answered a message sent to it (within 5 s)
  bool sized = true;     // a size asked for was carried out (within 10 s)
  bool iconic = false, zoomed = false;  // minimised, maximised
  std::vector<xharness::rect> children;
  std::string output;
};

// A spot of the Windows viewer's frame, as fractions of its width and
// height: the middle of the title bar, the middle of the right border.
struct frame_spot {
  const char *name;
  double across, down;
};

windows_look parse_look(const std::string &output) {
  windows_look out;
  out.output = output;
  std::istringstream in(output);
  std::string word;
  while (in >> word) {
    if (word == "client" && in >> out.client_w >> out.client_h) {
      out.read = true;
    } else if (word == "frame") {
      in >> out.frame.left >> out.frame.top >> out.frame.right >> out.frame.bottom;
    } else if (word == "moving" || word == "menu" || word == "answers" || word == "sized" || word == "iconic" ||
               word == "zoomed") {
      int m = 0;
      if (!(in >> m)) continue;
      bool &flag = word == "moving" ? out.moving
                   : word == "menu" ? out.in_menu
                   : word == "answers" ? out.answers
                   : word == "sized" ? out.sized
                   : word == "iconic" ? out.iconic
                                      : out.zoomed;
      flag = m != 0;
    } else if (word == "child") {
      xharness::rect r;
      if (in >> r.x >> r.y >> r.w >> r.h) out.children.push_back(r);
    }
  }
  return out;
}

bool same_size_and_close(const xharness::image &a, const xharness::image &b, int max_pixels) {
  const xharness::diff d = xharness::compare(a, b, 2);
  return d.same_size && d.differing_pixels <= max_pixels;
}

class WineCheck : public ::testing::Test {
 protected:
  // Waits for the native picture to leave `before` (every step below changes
  // the scene) and then for the Windows one to equal it.
  void expect_same_scene(const std::string &step, int max_pixels = 8) {
    SCOPED_TRACE(step);
    xharness::image seen_native = native_side().scene();
    EXPECT_TRUE(xharness::wait_until(
        [&] {
          seen_native = native_side().scene();
          return !same_size_and_close(seen_native, before_, 50);
        },
        10.0))
        << "the native viewer's scene did not change";
    xharness::image seen_wine;
    const bool same = xharness::wait_until(
        [&] {
          seen_wine = wine_side().scene();
          return same_size_and_close(seen_wine, seen_native, max_pixels);
        },
        20.0, 0.1);
    if (!same) {
      EXPECT_TRUE(same_picture(seen_wine, seen_native, "wine_check-" + step, max_pixels));
    }
    before_ = seen_native;
  }

  // The scene's frames drawn by `v`, counted from damage reports, one a
  // frame: the native viewer draws into its window, and those above the
  // panel's strip count; Wine draws OpenGL into an X window of its own, and
  // all of that window's count (its frame window gets more reports than
  // frames).
  std::unique_ptr<damage_counter> scene_frames(const viewer_window &v) const {
    if (v.w == wine_window_) {
      if (const Window drawable = wine_drawable())
        return std::make_unique<damage_counter>(viewer_server().name(), drawable);
      ADD_FAILURE() << "no window of Wine's holds the Windows viewer's scene";
    }
    const xharness::rect r = v.rect();
    return std::make_unique<damage_counter>(viewer_server().name(), v.w, scene_part(r.w, r.h));
  }

  // The X window Wine draws the Windows viewer's OpenGL into, at the size of
  // its client now: Wine 8 makes it a subwindow over the client, Wine 10
  // keeps it off the screen (as it keeps the panel's, below) and copies it
  // into the window; 0 while there is none.
  Window wine_drawable() const {
    const xharness::rect r = wine_side().rect();
    const auto client_sized = [&](const xharness::child_window &c) {
      return c.area.w == r.w && c.area.h == r.h;
    };
    for (const xharness::child_window &c : xharness::child_windows(dpy(), wine_window_))
      if (c.viewable && client_sized(c)) return c.window;
    for (const Window w : wine_off_screen())
      for (const xharness::child_window &c : xharness::child_windows(dpy(), w))
        if (client_sized(c)) return c.window;
    return 0;
  }

  // The 1x1 windows Wine keeps its off-screen OpenGL windows in.
  std::vector<Window> wine_off_screen() const {
    std::vector<Window> out;
    for (const xharness::child_window &top : xharness::child_windows(dpy(), DefaultRootWindow(dpy())))
      if (top.area.w == 1 && top.area.h == 1) out.push_back(top.window);
    return out;
  }

  // Whether the scene holds still across frames: the picture at 5 frames
  // on is the one before them (each as it is, not waited on to settle).
  bool holds_still(const viewer_window &v) const {
    const auto frames = scene_frames(v);
    const xharness::image before = v.scene_now();
    if (frames->count_until(5, 10.0) < 5) return false;
    return same_size_and_close(v.scene_now(), before, 0);
  }

  // A drag ended as `ending` says on both viewers, first the native one and
  // then the Windows one, each stopped across its end where asked, and
  // neither let go while moving: once a resize sent after it shows, each
  // scene holds still and the two are the same picture, the native one at
  // the rotation the drag gives.
  void expect_held_drag(const std::string &step, drag_ending ending, int width, int height) {
    SCOPED_TRACE(step);
    const glm::dmat4 start = spin_meter::as_dmat4(rotation_of(*native_));
    const std::vector<float> led = ball_model::as_floats(ball_model::turn_for_drag(lead, 0) * start);
    const std::vector<float> dragged =
        ball_model::as_floats(ball_model::turn_for_drag(lead + last, 0) * start);
    xharness::image native_led;
    drag_right(dpy(), native_->process().pid(), native_side().panel_root_x(ball_x),
               native_side().panel_root_y(ball_y), lead, last,
               [&] {
                 if (!rotation_is(*native_, led)) return false;
                 native_led = native_side().scene();
                 return true;
               },
               ending);
    drag_right(dpy(), wine_pid(), wine_side().panel_root_x(ball_x), wine_side().panel_root_y(ball_y),
               lead, last,
               [&] { return same_size_and_close(wine_side().scene(), native_led, turned_scene_tolerance); },
               ending);
    expect_rotation(rotation_near(*native_, dragged), dragged);
    native_->resize(width, height);
    ASSERT_TRUE(resize_windows_viewer(width, height)) << "the Windows viewer did not catch up with the resize";
    ASSERT_TRUE(holds_still(native_side())) << "the native viewer's ball spins";
    expect_rotation(rotation_of(*native_), dragged);
    ASSERT_TRUE(holds_still(wine_side())) << "the Windows viewer's ball spins";
    expect_same_scene(step, turned_scene_tolerance);
    EXPECT_TRUE(holds_still(wine_side())) << "the Windows viewer's ball spins";
  }

  // Resizes the Windows viewer's window as a Windows program would
  // (wine_window.exe's SetWindowPos, which returns once the viewer has
  // handled the change, its reshape callback included), and waits until the
  // viewer has caught up, as viewer_session::resize does for the native one:
  // once this returns, the scene has been drawn whole at the new size with
  // the panel in its new place. The panel moves in the viewer's reshape
  // (SetWindowPos, before the scene's next frame); the window Wine draws
  // the scene into takes the client's new size. Two whole frames of the
  // scene are waited for once it has: the first may have been in flight.
  bool resize_windows_viewer(int width, int height) {
    const windows_look look = windows_window({"size", std::to_string(width), std::to_string(height)});
    EXPECT_TRUE(look.read && look.client_w == width && look.client_h == height)
        << "the Windows viewer's client is not " << width << "x" << height << " after SetWindowPos: "
        << look.output;
    const bool sized = xharness::wait_until(
        [&] {
          const xharness::rect r = wine_side().rect();
          return r.w == width && r.h == height && wine_drawable() != 0;
        },
        10.0);
    return sized && scene_frames(wine_side())->count_until(2, 10.0) >= 2;
  }

  // The window Wine draws the Windows panel's OpenGL into: kept off the
  // screen (composite-redirected), the child of a 1x1 window (at (-1, -1)
  // under Wine 8, (0, 0) under Wine 10), as high as the panel; 0 while
  // there is none.
  Window wine_panel_drawable() const {
    for (const Window w : wine_off_screen())
      for (const xharness::child_window &c : xharness::child_windows(dpy(), w))
        if (c.area.h == scene_model::panel_height) return c.window;
    return 0;
  }

  // Waits (bounded) until the Windows panel's own pixels, read from that
  // window, are `expected` in every pixel but the first row and column
  // (which lie outside its 1x1 parent), within images_match's tolerance.
  bool expect_windows_panel(const xharness::image &expected, const std::string &name) {
    const auto inner = [](const xharness::image &img) { return xharness::crop(img, {1, 1, img.width - 1, img.height - 1}); };
    xharness::image seen;
    const bool same = xharness::wait_until(
        [&] {
          const Window w = wine_panel_drawable();
          if (!w) return false;
          seen = xharness::capture_contents(dpy(), w);
          return xharness::images_match(inner(seen), inner(expected));
        },
        10.0, 0.05);
    if (same) return true;
    if (seen.empty()) {
      ADD_FAILURE() << "no window of Wine's holds the Windows panel's pixels";
      return false;
    }
    xharness::save_on_failure(seen, name + "-seen");
    xharness::save_on_failure(expected, name + "-expected");
    const xharness::diff d = xharness::compare(inner(seen), inner(expected), 2);
    ADD_FAILURE() << "the Windows panel is " << seen.width << "x" << seen.height << ", not " << expected.width
                  << "x" << expected.height << (d.same_size ? ", " + std::to_string(d.differing_pixels) + " pixels differ" : "");
    return false;
  }

  // Runs wine_window.exe on the Windows viewer's window with `args` (look,
  // or size W H) and reads what it says. What it says is read only from a
  // whole answer: a helper that did not end well tells nothing of the
  // viewer (a menu it did not see is no menu that ended), and says what
  // became of it. One that ended having done and said nothing at all (seen
  // once under heavy load: status 1 and no word, where the next one
  // answered) is asked again, twice at most.
  windows_look windows_window(const std::vector<std::string> &args) const {
    std::vector<std::string> argv{wine_path_, helper_path_, windows_title_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string asked;
    for (const std::string &a : args) asked += " " + a;
    for (int attempt = 1;; ++attempt) {
      xharness::child_process helper(wine_path_, argv, viewer_server().name());
      const std::optional<int> status = helper.wait_exit(60.0);
      windows_look look = parse_look(helper.output());
      look.read = look.read && status == std::optional<int>(0);
      if (look.read) return look;
      if (status && helper.output().empty() && attempt < 3) {
        std::printf("wine_check: wine_window.exe%s ended without a word (%s), asked again\n", asked.c_str(),
                    helper.describe().c_str());
        continue;
      }
      ADD_FAILURE() << "wine_window.exe" << asked << " did not tell: " << helper.describe();
      return look;
    }
  }

  // Waits in wine_window.exe (bounded) until the Windows viewer's `name`
  // (moving, menu, iconic, zoomed, or height, its client's) is `value`,
  // and reads the window then.
  windows_look windows_until(const std::string &name, int value) const {
    return windows_window({"until", name, std::to_string(value)});
  }

  // Flicks the Windows viewer's ball to the right (its last drag step
  // `last_step`), stopped across the release where asked, and ends the drag
  // at `dragged`; then does what `meanwhile` does (a modal loop of Windows',
  // say), which returns the frames it counted; then stops the ball by a
  // press. The scene must then be the scene turned
  // by a whole number of those steps, as many as the frames it drew
  // meanwhile, in GLUT's loop and in Windows' alike: one step a pass.
  // Returns the ball's rotation then, if it was found.
  std::optional<glm::dmat4> flick_windows_ball(const std::string &step, const glm::dmat4 &dragged, float zoom,
                                               bool stopped,
                                               const std::function<int(damage_counter &)> &meanwhile = {},
                                               bool whole_steps = true) {
    SCOPED_TRACE(step);
    const xharness::image wine_before = wine_side().scene();
    const auto frames = scene_frames(wine_side());
    drag_right(dpy(), wine_pid(), wine_side().panel_root_x(ball_x), wine_side().panel_root_y(ball_y),
               lead, last, [&] { return !same_size_and_close(wine_side().scene(), wine_before, 50); },
               {0.0, stopped});
    // From the release on.
    frames->take();
    int before_press = 0;
    const auto released = std::chrono::steady_clock::now();
    if (meanwhile) before_press += meanwhile(*frames);
    const auto after = std::chrono::steady_clock::now();
    const int until_after = before_press;
    xharness::wait_until([&] { return (before_press += frames->take()) >= 100; }, 60.0, 0.005);
    EXPECT_GE(before_press, 100) << "the Windows viewer stopped drawing";
    if (!whole_steps) {
      EXPECT_FALSE(holds_still(wine_side())) << "the spin did not go on";
    }
    xharness::click(dpy(), wine_side().panel_root_x(ball_x), wine_side().panel_root_y(ball_y));
    const int at_press = before_press + frames->take();
    if (meanwhile) {
      // For the log: the scene's frames a second, from the release through
      // what was done meanwhile, and from then to the press.
      const double until = seconds_since(released) - seconds_since(after), since = seconds_since(after);
      std::printf("wine_check: %s: %d frames in %.1f s up to the end of it, %d in %.1f s after\n", step.c_str(),
                  until_after, until, before_press - until_after, since);
    }
    EXPECT_TRUE(xharness::wait_until([&] { return holds_still(wine_side()); }, 10.0))
        << "a press should stop the spin";
    const int until_still = at_press + frames->take();
    if (!whole_steps) return std::nullopt;
    const xharness::image seen = wine_side().scene();
    const xharness::rect r = wine_side().rect();
    // One step a pass: at least a step for each frame drawn before the
    // press was sent, and no more than one for each drawn until the ball
    // was seen still, give or take the passes at either end
    // (spin_meter::one_step_a_pass). The whole steps it may have turned are
    // tried nearest the frames drawn at the press first.
    const long fewest = std::max(1L, long(before_press) - 2), most = long(until_still) + 2;
    std::optional<long> steps;
    for (long off = 0; !steps && (at_press - off >= fewest || at_press + off <= most); ++off)
      for (long k : {long(at_press) - off, long(at_press) + off}) {
        if (steps || k < fewest || k > most) continue;
        const glm::dmat4 turned = glm::rotate(glm::dmat4(1.0), double(k) * last_step, vertical) * dragged;
        if (same_size_and_close(seen, reference_scene(r.w, r.h, zoom, ball_model::as_floats(turned)),
                                turned_scene_tolerance))
          steps = k;
      }
    EXPECT_TRUE(steps.has_value()) << "the Windows viewer's scene is not turned by whole steps, one a pass: "
                                   << before_press << " frames before the press, " << until_still
                                   << " until it was still";
    if (!steps) {
      xharness::save_on_failure(seen, "wine_check-" + step + "-seen");
      return std::nullopt;
    }
    return glm::rotate(glm::dmat4(1.0), double(*steps) * last_step, vertical) * dragged;
  }

  // Presses `spot` of the Windows viewer's frame and holds the button still
  // until Windows holds the window in its modal loop and the scene has drawn
  // 30 frames meanwhile (bounded); then lets go. Returns the frames counted
  // from the last before the press, those while held among them.
  int frames_while_held(damage_counter &frames, const frame_spot &spot) {
    const xharness::rect f = xharness::window_rect(dpy(), wine_window_);
    // The spot's fraction of the frame's width and of its height, kept
    // inside the frame's outer edge and below the top of the title bar.
    const int x = f.x + std::clamp(int(spot.across * f.w), 2, f.w - 2);
    const int y = f.y + std::clamp(int(spot.down * f.h), 10, f.h - 2);
    xharness::move_to(dpy(), x, y);
    int counted = frames.take();
    int held = 0;
    {
      const xharness::held button(dpy(), {}, {1});
      const bool in_loop = windows_until("moving", 1).moving;
      EXPECT_TRUE(in_loop) << "Windows did not hold the window in a move or size loop";
      if (in_loop) {
        counted += frames.take();
        const auto start = std::chrono::steady_clock::now();
        xharness::wait_until([&] { return (held += frames.take()) >= 30; }, 20.0, 0.005);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(windows_window({"look"}).moving) << "the modal loop ended while the button was held";
        EXPECT_GE(held, 30) << "the scene stopped while the window was held";
        std::printf("wine_check: %s: %d frames while held, %.0f a second\n", spot.name, held, held / seconds);
      }
    }
    return counted + held;
  }

  // The Wine server of this check's prefix (WINEPREFIX), the window
  // system's own process under Wine; 0 if none is found.
  static pid_t wine_server_pid() {
    const std::string prefix = std::string("WINEPREFIX=") + env_or("WINEPREFIX", "");
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream comm(entry.path() / "comm"), environ(entry.path() / "environ");
      std::string name, variable;
      if (!std::getline(comm, name) || name.rfind("wineserver", 0) != 0) continue;  // wineserver64 on Debian
      while (std::getline(environ, variable, '\0'))
        if (variable == prefix) return pid_t(std::stol(pid));
    }
    return 0;
  }

  // Minimised for 5 s, the Windows viewer and its Wine server use a small
  // share of the processor time they used over the 5 s shown before; the
  // spin goes on (seen after); restored, the panel is docked and the scene
  // is drawn about as often as before. Returns the frames counted.
  int minimised_for_a_while(damage_counter &frames, const std::function<bool()> &docked_now) {
    const pid_t viewer = wine_pid(), server = wine_server_pid();
    EXPECT_GT(server, 0) << "no Wine server of this prefix";
    const auto cpu = [&] { return xharness::cpu_seconds(viewer) + (server > 0 ? xharness::cpu_seconds(server) : 0); };
    const auto over_5_s = [&](int *drawn) {
      const double before = cpu();
      int n = frames.take();
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < end) {
        xharness::sleep_s(0.05);
        n += frames.take();
      }
      if (drawn) *drawn = n;
      return cpu() - before;
    };
    int counted = frames.take(), shown_frames = 0, again_frames = 0;
    const double shown = over_5_s(&shown_frames);
    counted += shown_frames;
    windows_window({"post", "minimize"});
    EXPECT_TRUE(windows_until("iconic", 1).iconic) << "it was not minimised";
    counted += frames.take();
    const double hidden = over_5_s(nullptr);
    windows_window({"post", "restore"});
    EXPECT_FALSE(windows_until("iconic", 0).iconic) << "it was not restored";
    docked_now();
    counted += frames.take();
    over_5_s(&again_frames);
    counted += again_frames;
    std::printf("wine_check: minimised: processor s over 5 s, viewer and Wine server: shown %.2f, minimised %.2f "
                "(%.4f); frames shown %d, restored %d\n",
                shown, hidden, hidden / shown, shown_frames, again_frames);
    EXPECT_LT(hidden, 0.05 * shown) << "minimised, the viewer and its Wine server used " << hidden
                                    << " processor s, shown " << shown;
    EXPECT_GT(again_frames, shown_frames / 2) << "restored, the scene is drawn less often than before";
    return counted;
  }

  static double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  }

  // Counts the scene's frames, at least `at_least` (bounded), while Windows
  // holds the viewer in the state `now_in` tells from wine_window.exe's
  // look, and expects the state still to hold after them; returns the count.
  int frames_while(damage_counter &frames, const std::string &what, const std::function<bool(const windows_look &)> &now_in,
                   int at_least = 30) {
    frames.take();
    int held = 0;
    const auto start = std::chrono::steady_clock::now();
    xharness::wait_until([&] { return (held += frames.take()) >= at_least; }, 20.0, 0.005);
    const double seconds = seconds_since(start);
    const windows_look look = windows_window({"look"});
    EXPECT_TRUE(!look.read || now_in(look)) << what << " ended by itself; Windows says:\n" << look.output;
    EXPECT_GE(held, at_least) << "the scene stopped in " << what;
    std::printf("wine_check: %s: %d frames, %.0f a second\n", what.c_str(), held, held / seconds);
    return held;
  }

  // Opens a menu loop of Windows' on the viewer's thread as `open` does,
  // counts the scene's frames while the menu is open (30 at least), then
  // closes it.
  // Returns the frames counted from the last before the opening.
  int frames_in_menu(damage_counter &frames, const std::string &what, const std::function<void()> &open) {
    int counted = frames.take();
    open();
    const bool in_menu = windows_until("menu", 1).in_menu;
    EXPECT_TRUE(in_menu) << "Windows did not hold the viewer in a menu loop: " << what;
    if (!in_menu) return counted + frames.take();
    counted += frames.take();
    counted += frames_while(frames, what, [](const windows_look &l) { return l.in_menu; });
    // Alt closes any menu at once, popup and menu mode together.
    xharness::tap_key(dpy(), XK_Alt_L);
    EXPECT_FALSE(windows_until("menu", 0).in_menu)
        << "Alt did not close the menu: " << what;
    return counted + frames.take();
  }

  // A spot of the Windows viewer's frame, in root pixels: `across` and
  // `down` as fractions of its width and height, plus (dx, dy), kept inside
  // the frame's outer edge and below the top of the title bar.
  glm::ivec2 frame_point(double across, double down, int dx = 0, int dy = 0) const {
    const xharness::rect f = xharness::window_rect(dpy(), wine_window_);
    return {f.x + std::clamp(int(across * f.w) + dx, 2, f.w - 2), f.y + std::clamp(int(down * f.h) + dy, 10, f.h - 2)};
  }
  // The window's icon, at the left of its title bar; its minimise button,
  // the third from the right.
  glm::ivec2 icon_point() const { return frame_point(0.0, 0.0, 12, 3); }
  glm::ivec2 minimise_point() const { return frame_point(1.0, 0.0, -48, 3); }

  // The Windows viewer as wine_window.exe sees it after a change of its
  // size to `width` x `height` (in its client): it answers, and its panel
  // is docked at the client's bottom, full width and 80 high.
  bool expect_answers_docked(const windows_look &look, int width, int height) {
    const xharness::rect docked{0, height - scene_model::panel_height, width, scene_model::panel_height};
    const bool ok = look.read && look.sized && look.answers && look.client_w == width && look.client_h == height &&
                    std::find(look.children.begin(), look.children.end(), docked) != look.children.end();
    EXPECT_TRUE(ok) << "at " << width << "x" << height << ", the Windows viewer does not answer, or its panel is not "
                    << "docked at " << xharness::to_string(docked) << "; Windows says:\n" << look.output;
    return ok;
  }

  // The process that owns the Windows viewer's window, which Wine's loader
  // may not be: the one to stop.
  pid_t wine_pid() const {
    const pid_t pid = xharness::window_pid(dpy(), wine_window_);
    EXPECT_GT(pid, 0) << "no process owns the Windows viewer's window";
    return pid;
  }

  viewer_window native_side() const { return {dpy(), native_->window(), {}}; }
  viewer_window wine_side() const { return {dpy(), wine_window_, wine_frame_}; }
  Display *dpy() const { return viewer_server().display(); }

  std::unique_ptr<viewer_session> native_;
  std::unique_ptr<xharness::child_process> wine_;
  Window wine_window_ = 0;
  margins wine_frame_;  // the Windows viewer's frame, which Wine draws
  std::string wine_path_, helper_path_, windows_title_;
  std::optional<glm::dmat4> wine_rotation_;  // once the check knows it
  int wine_major_ = 0;                       // Wine's major version
  xharness::image before_;
};

TEST_F(WineCheck, SceneFollowsTheSameInputAsTheNativeViewer) {
  const std::string exe = env_or("WINE_VIEWER_EXE", "");
  ASSERT_FALSE(exe.empty()) << "set WINE_VIEWER_EXE to the cross-built scene-viewer.exe";
  ASSERT_EQ(exe.front(), '/') << "WINE_VIEWER_EXE must be an absolute path";
  const std::string wine = env_or("WINE", "/usr/bin/wine");
  wine_path_ = wine;
  {
    // "wine-10.0 (Debian ...)": its major version.
    xharness::child_process version(wine, {wine, "--version"}, viewer_server().name());
    version.wait_exit(60.0);
    const std::string said = version.output();
    const size_t at = said.find("wine-");
    wine_major_ = at == std::string::npos ? 0 : std::atoi(said.c_str() + at + 5);
  }
  helper_path_ = env_or("WINE_WINDOW_EXE", "");
  ASSERT_FALSE(helper_path_.empty()) << "set WINE_WINDOW_EXE to the cross-built wine_window.exe";

  native_ = std::make_unique<viewer_session>();
  XMoveWindow(dpy(), native_->window(), native_left, native_top);
  XSync(dpy(), False);
  ASSERT_TRUE(xharness::wait_until([&] { return native_side().rect().x == native_left; }, 10.0));

  wine_ = std::make_unique<xharness::child_process>(wine, std::vector<std::string>{wine, exe}, viewer_server().name());
  const std::string title = windows_path(exe);
  windows_title_ = title;
  wine_window_ = xharness::find_window_by_name(dpy(), title, 90.0);
  ASSERT_NE(wine_window_, 0u) << "no window titled " << title << " (the title is the program's path as "
                              << "Windows gives it); the Windows viewer: " << wine_->describe();
  EXPECT_EQ(xharness::window_title(dpy(), wine_window_), title);
  {
    const windows_look look = windows_window({"look"});
    ASSERT_TRUE(look.read) << "wine_window.exe did not find the Windows viewer's window: " << look.output;
    wine_frame_ = look.frame;
  }
  ASSERT_LE(wine_side().rect().x + wine_side().rect().w, native_left) << "the two windows overlap";

  {
    SCOPED_TRACE("default picture");
    const xharness::image native = native_side().scene();
    xharness::image seen;
    const bool same = xharness::wait_until(
        [&] {
          seen = wine_side().scene(30.0);
          return same_size_and_close(seen, native, 8);
        },
        60.0, 0.2);
    if (!same) {
      EXPECT_TRUE(same_picture(seen, native, "wine_check-default", 8));
    }
    before_ = native;
  }

  // The Windows panel's own pixels against the native tests' reference
  // pictures: at rest (a click on its background leaves no control
  // active), then each Tab over it making the next control active, round to
  // none again.
  {
    SCOPED_TRACE("panel-looks");
    wine_side().keys_in_panel(true, {});
    int tabs = 0;
    for (const char *reference : {"panel-at-rest", "panel-ball-active", "panel-zoom-active", "panel-at-rest"}) {
      if (tabs > 0) wine_side().keys_in_panel(false, {{XK_Tab, {}}});
      expect_windows_panel(xharness::read_png(std::string(REFERENCE_PICTURES) + "/" + reference + ".png"),
                           "wine_check-" + std::to_string(tabs) + "-tabs-" + reference);
      ++tabs;
    }
  }

  for (const viewer_window &v : {native_side(), wine_side()}) v.drag_in_panel(zoom_x, zoom_y, 0, -100);
  expect_same_scene("zoom-up");

  for (const viewer_window &v : {native_side(), wine_side()}) v.drag_in_panel(zoom_x, zoom_y, 0, -100, {XK_Shift_L});
  expect_same_scene("shift-zoom-up");
  for (const viewer_window &v : {native_side(), wine_side()}) v.drag_in_panel(zoom_x, zoom_y, 0, 100, {XK_Shift_L});
  expect_same_scene("shift-zoom-down");

  // Straight through the ball's middle: every turn is about one axis, so
  // how the window system groups the motion does not change the result.
  for (const viewer_window &v : {native_side(), wine_side()}) v.drag_in_panel(ball_x - 15, ball_y, 30, 0);
  expect_same_scene("ball-drag", turned_scene_tolerance);

  // From no active control: Tab makes the ball active, Right turns it.
  for (const viewer_window &v : {native_side(), wine_side()}) v.keys_in_panel(true, {{XK_Tab, {}}, {XK_Right, {}}});
  expect_same_scene("tab-right", turned_scene_tolerance);
  // Shift-Tab twice goes back past "no control" to the zoom; Up pushes the
  // scene away.
  for (const viewer_window &v : {native_side(), wine_side()})
    v.keys_in_panel(false, {{XK_Tab, {XK_Shift_L}}, {XK_Tab, {XK_Shift_L}}, {XK_Up, {}}});
  expect_same_scene("shift-tab-up", turned_scene_tolerance);

  native_->resize(460, 430);
  EXPECT_TRUE(resize_windows_viewer(460, 430)) << "the Windows viewer did not catch up with the resize";
  expect_same_scene("resize", turned_scene_tolerance);

  // Resizes in height alone (where the panel only moves), in width alone
  // and to no height, by a program's SetWindowPos, by a live drag of the
  // bottom border, by the size loop's keys (the corner held, Down and Up),
  // and from a client under the panel's height back up by the border:
  // after each the viewer answers, its panel is docked, and above 100 px
  // high its scene is the native one's at that size.
  {
    enum how { by_program, by_bottom_border, by_size_keys };
    struct resize_case {
      const char *name;
      how by;
      int dw, dh;  // asked for: the change of the client's size
    };
    const resize_case resizes[] = {
        {"taller-by-program", by_program, 0, 8},
        {"shorter-by-program", by_program, 0, -17},
        {"wider-by-program", by_program, 20, 0},
        {"taller-by-bottom-border", by_bottom_border, 0, 20},
        {"taller-by-size-keys", by_size_keys, 0, 8},
        {"no-height-by-program", by_program, 0, -1},
        {"under-80-by-program", by_program, 0, 40},
        {"from-under-80-by-bottom-border", by_bottom_border, 0, 300},
    };
    for (const resize_case &c : resizes) {
      SCOPED_TRACE(c.name);
      const xharness::rect now = wine_side().rect();
      const int w = now.w + c.dw;
      // (-1: to no height; 40: to 40 high.)
      const int h = c.dh == -1 ? 0 : c.dh == 40 ? 40 : now.h + c.dh;
      windows_look look;
      if (c.by == by_program) {
        look = windows_window({"size", std::to_string(w), std::to_string(h)});
      } else {
        const xharness::rect f = xharness::window_rect(dpy(), wine_window_);
        const int x = c.by == by_bottom_border ? f.x + f.w / 2 : f.x + f.w - 2, y = f.y + f.h - 2;
        xharness::move_to(dpy(), x, y);
        {
          const xharness::held button(dpy(), {}, {1});
          ASSERT_TRUE(windows_until("moving", 1).moving)
              << "Windows did not hold the window in its size loop";
          if (c.by == by_bottom_border) {
            for (int moved = 10; moved <= c.dh; moved += 10) xharness::move_to(dpy(), x, y + moved);
          } else {
            // Each key once the last has shown: the size loop moves the
            // pointer 8 px from where a key's message found it.
            int keyed = now.h;
            for (KeySym k : {XK_Down, XK_Down, XK_Up}) {
              xharness::tap_key(dpy(), k);
              keyed += k == XK_Down ? 8 : -8;
              EXPECT_TRUE(windows_until("height", keyed).client_h == keyed)
                  << "the size loop did not take the key";
            }
          }
          // Held until Windows has sized it.
          windows_until("height", h);
        }
        look = windows_until("moving", 0);
      }
      ASSERT_TRUE(expect_answers_docked(look, w, h)) << "the viewer hangs, or its window is not as asked";
      if (h >= 100) {
        native_->resize(w, h);
        ASSERT_TRUE(xharness::wait_until([&] { return wine_side().rect().h == h && wine_drawable() != 0; }, 10.0));
        expect_same_scene(c.name, turned_scene_tolerance);
      }
    }
  }

  // A live drag of the frame's bottom-right corner, larger and then
  // smaller, the button held: at each step, while Windows holds the window
  // in its size loop, the panel is docked at the client's bottom, full
  // width and 80 high, and shows the native panel's picture at that width.
  {
    SCOPED_TRACE("live-corner-drag");
    std::vector<std::pair<int, int>> sizes;
    int w = wine_side().rect().w, h = wine_side().rect().h;
    // (The native viewer, to the right, stays on the screen at the widest.)
    for (int i = 0; i < 11; ++i) {
      w += i < 5 ? 10 : -15;
      h += i < 5 ? 8 : -8;
      sizes.emplace_back(w, h);
    }
    std::vector<xharness::image> native_panels;
    for (const auto &[sw, sh] : sizes) {
      native_->resize(sw, 430);
      native_panels.push_back(xharness::crop(native_->picture(), native_->panel_rect()));
    }
    const xharness::rect frame = xharness::window_rect(dpy(), wine_window_);
    const xharness::rect client = wine_side().rect();
    const int corner_x = frame.x + frame.w - 2, corner_y = frame.y + frame.h - 2;
    xharness::move_to(dpy(), corner_x, corner_y);
    const xharness::held button(dpy(), {}, {1});
    for (size_t i = 0; i < sizes.size(); ++i) {
      const int sw = sizes[i].first, sh = sizes[i].second;
      SCOPED_TRACE("step " + std::to_string(i + 1) + ", " + std::to_string(sw) + "x" + std::to_string(sh));
      xharness::move_to(dpy(), corner_x + sw - client.w, corner_y + sh - client.h);
      windows_look look;
      const xharness::rect docked{0, sh - scene_model::panel_height, sw, scene_model::panel_height};
      const bool ok = xharness::wait_until(
          [&] {
            look = windows_window({"look"});
            return look.read && look.moving && look.client_w == sw && look.client_h == sh &&
                   std::find(look.children.begin(), look.children.end(), docked) != look.children.end();
          },
          20.0, 0.0);
      EXPECT_TRUE(ok) << "held in the size loop, the panel is not docked at " << xharness::to_string(docked)
                      << "; Windows says:\n" << look.output;
      // The steps after a failing one show nothing more.
      if (!ok || !expect_windows_panel(native_panels[i], "wine_check-live-drag-" + std::to_string(i + 1)))
        break;
    }
  }
  // Let go, it is sized and drawn as before.
  native_->resize(450, 425);
  EXPECT_TRUE(resize_windows_viewer(450, 425)) << "the Windows viewer did not catch up with the resize";
  expect_same_scene("after-live-drag", turned_scene_tolerance);

  // Ball drags ended while each viewer is stopped (SIGSTOP), so that it
  // handles the last motion and the release together, late: held still
  // before the release, the ball stays put, with the stop or without.
  expect_held_drag("held-still-while-stopped", {0.4, true}, 480, 440);
  if (HasFatalFailure()) return;
  expect_held_drag("held-still", {0.4, false}, 500, 450);
  if (HasFatalFailure()) return;

  // Flicked while stopped, it spins by the drag's last step at every pass:
  // stopped by a press after a while, the Windows viewer's scene is the
  // scene turned by a whole number of those steps, as many as the frames
  // it drew meanwhile. (The native viewer's spin is followed in its
  // memory.)
  {
    SCOPED_TRACE("flick-while-stopped");
    const glm::dmat4 start = spin_meter::as_dmat4(rotation_of(*native_));
    const std::vector<float> led = ball_model::as_floats(ball_model::turn_for_drag(lead, 0) * start);
    const glm::dmat4 dragged = ball_model::turn_for_drag(lead + last, 0) * start;
    const float zoom = zoom_of(*native_);
    drag_right(dpy(), native_->process().pid(), native_side().panel_root_x(ball_x),
               native_side().panel_root_y(ball_y), lead, last, [&] { return rotation_is(*native_, led); },
               {0.0, true});
    damage_counter native_frames = native_->scene_frames();
    const spin_meter::run run =
        spin_meter::follow(*native_, native_frames, dragged, vertical, last_step, 100, 60.0);
    EXPECT_EQ(spin_meter::spin_fault(run, 100), "") << "the native viewer's spin: " << run.summary();
    xharness::click(dpy(), native_side().panel_root_x(ball_x), native_side().panel_root_y(ball_y));

    wine_rotation_ = flick_windows_ball("flick-while-stopped", dragged, zoom, true, nullptr);
  }

  // In Windows' modal loops, and in its other modal states, the scene keeps
  // turning, one step a pass, before, during and after: the ball flicked,
  // then each of these done, then the ball stopped by a press. Each state
  // entered is held for 30 frames of the scene at least; after each, the
  // panel is docked at the client's size.
  // Those after the title bar and border, a few to a flick.
  using frames_action = std::function<int(damage_counter &)>;
  struct modal_step {
    const char *name;
    std::vector<frames_action> done;  // one after the other
    // Whether frames tell each step of the spin: not while minimised, where
    // GLUT's idle work goes on but nothing is drawn, nor through a
    // maximise, whose resizes bring damage beyond the frames. There the
    // spin is seen to go on after, and the rotation is not followed on.
    bool whole_steps = true;
  };
  const auto held_spot = [this](frame_spot spot) {
    return [this, spot](damage_counter &frames) { return frames_while_held(frames, spot); };
  };
  const auto menu = [this](const char *what, std::function<void()> open) {
    return [this, what, open](damage_counter &frames) { return frames_in_menu(frames, what, open); };
  };
  const auto docked_now = [this] {
    const windows_look look = windows_window({"look"});
    return expect_answers_docked(look, look.client_w, look.client_h);
  };
  const modal_step modal_steps[] = {
      {"title-bar-held", {held_spot({"title-bar-held", 0.5, 0.0})}},
      {"border-held", {held_spot({"border-held", 1.0, 0.5})}},
      // The system menu: a click on the window's icon, a right click on the
      // title bar (DefWindowProc's TrackPopupMenu), and the keyboard's way
      // (the system command Alt and Space would send).
      {"menu-loops",
       {menu("the system menu, from the icon",
             [this] {
               const glm::ivec2 p = icon_point();
               xharness::click(dpy(), p.x, p.y);
             }),
        menu("the system menu, from a right click on the title bar",
             [this] {
               const glm::ivec2 p = frame_point(0.5, 0.0);
               xharness::click(dpy(), p.x, p.y, 3);
             }),
        menu("the system menu, by the keyboard", [this] { windows_window({"post", "keymenu"}); })}},
      // Moved by the keyboard: the system menu from the icon, M, the arrows
      // (8 px a press), Enter. (Not under Wine 10: there M in the system
      // menu closes it and starts no move loop in a window Wine manages
      // itself, as it did before the toolkit subclassed the window too.)
      {"keyboard-move",
       {[this, docked_now](damage_counter &frames) {
         if (wine_major_ >= 10) {
           std::printf("wine_check: the keyboard's move: not tried under Wine %d\n", wine_major_);
           return frames.take();
         }
         const xharness::rect before = xharness::window_rect(dpy(), wine_window_);
         const glm::ivec2 p = icon_point();
         xharness::click(dpy(), p.x, p.y);
         int counted = frames.take();
         const bool in_menu = windows_until("menu", 1).in_menu;
         EXPECT_TRUE(in_menu) << "the system menu did not open";
         xharness::tap_key(dpy(), XK_m);
         const bool moving = windows_until("moving", 1).moving;
         EXPECT_TRUE(moving) << "M in the system menu did not start Windows' move loop";
         if (!moving) return counted + frames.take();
         // Each key once the last has shown: the move loop moves the pointer
         // 8 px from where a key's message found it.
         glm::ivec2 keyed(before.x, before.y);
         for (KeySym k : {XK_Left, XK_Left, XK_Up}) {
           xharness::tap_key(dpy(), k);
           keyed += k == XK_Left ? glm::ivec2(-8, 0) : glm::ivec2(0, -8);
           EXPECT_TRUE(xharness::wait_until(
               [&] {
                 const xharness::rect r = xharness::window_rect(dpy(), wine_window_);
                 return glm::ivec2(r.x, r.y) == keyed;
               },
               10.0))
               << "the move loop did not take the key";
         }
         counted += frames.take() + frames_while(frames, "the keyboard's move", [](const windows_look &l) { return l.moving; });
         xharness::tap_key(dpy(), XK_Return);
         EXPECT_FALSE(windows_until("moving", 0).moving) << "Enter did not end the move";
         const xharness::rect after = xharness::window_rect(dpy(), wine_window_);
         EXPECT_EQ(glm::ivec2(after.x - before.x, after.y - before.y), glm::ivec2(-16, -8)) << "the window's move";
         docked_now();
         return counted + frames.take();
       }}},
      // Maximised and restored by double clicks on the title bar. The
      // window's resizes there bring damage of the scene's window beyond its
      // frames (300 a second was counted at times), so frames cannot tell
      // the passes: the spin is seen to go on after, as after a minimise.
      {"maximised-and-restored",
       {[this, docked_now](damage_counter &frames) {
         int counted = frames.take();
         for (bool to_zoomed : {true, false}) {
           const glm::ivec2 p = frame_point(0.5, 0.0);
           xharness::click(dpy(), p.x, p.y);
           xharness::click(dpy(), p.x, p.y);
           EXPECT_TRUE(windows_until("zoomed", to_zoomed).zoomed == to_zoomed)
               << "a double click on the title bar did not " << (to_zoomed ? "maximise" : "restore") << " it";
           docked_now();
           counted += frames.take() + frames_while(frames, to_zoomed ? "maximised" : "restored",
                                                   [to_zoomed](const windows_look &l) { return l.zoomed == to_zoomed; });
         }
         return counted;
       }},
       false},
      // Minimised by its button, restored as the shell does.
      {"minimised-and-restored",
       {[this, docked_now](damage_counter &frames) {
         int counted = frames.take();
         const glm::ivec2 p = minimise_point();
         xharness::click(dpy(), p.x, p.y);
         EXPECT_TRUE(windows_until("iconic", 1).iconic) << "a click on the minimise button did not minimise it";
         counted += frames.take();
         windows_window({"post", "restore"});
         EXPECT_FALSE(windows_until("iconic", 0).iconic) << "it was not restored";
         docked_now();
         return counted + frames.take();
       }},
       false},
  };
  for (const modal_step &m : modal_steps) {
    if (!wine_rotation_) break;
    const glm::dmat4 dragged = ball_model::turn_for_drag(lead + last, 0) * *wine_rotation_;
    const float zoom = zoom_of(*native_);
    const auto meanwhile = [&m](damage_counter &frames) {
      int counted = 0;
      for (const frames_action &a : m.done) counted += a(frames);
      return counted;
    };
    wine_rotation_ = flick_windows_ball(m.name, dragged, zoom, false, meanwhile, m.whole_steps);
  }

  // Minimised a while with the ball spinning: next to nothing used
  // meanwhile, and the spin going on after.
  flick_windows_ball(
      "minimised-a-while", glm::dmat4(1.0), zoom_of(*native_), false,
      [this, docked_now](damage_counter &frames) { return minimised_for_a_while(frames, docked_now); }, false);

  // Alt held from before the press to after the release of a flick: once
  // the viewer has drawn frames since Alt's release, Windows holds it in no
  // menu mode, and the spin goes on. (The Esc below must then end it, not
  // close a menu.)
  {
    SCOPED_TRACE("alt-flick");
    const auto frames = scene_frames(wine_side());
    {
      const xharness::held alt(dpy(), {XK_Alt_L});
      const int x = wine_side().panel_root_x(ball_x), y = wine_side().panel_root_y(ball_y);
      xharness::move_to(dpy(), x, y);
      const xharness::held button(dpy(), {}, {1});
      for (int i = 1; i <= 12; ++i) xharness::move_to(dpy(), x, y + i);
    }
    frames->take();
    EXPECT_GE(frames->count_until(3, 10.0), 3) << "the Windows viewer stopped drawing";
    const windows_look look = windows_window({"look"});
    EXPECT_FALSE(look.in_menu) << "an Alt drag left the viewer in menu mode";
    EXPECT_FALSE(holds_still(wine_side())) << "the Alt flick's spin did not go on";
  }

  // Esc ends each, first the Windows viewer, which Wine has given the
  // keyboard's focus, then the native one, given it. The Windows viewer's
  // exit code is the one Windows gives its process, read by
  // wine_window.exe, which holds the process from before the key. Its
  // process's own status is 0 too, or SIGKILL: on a busy machine Wine's
  // server ends a program's process that way once the program has ended
  // (seen: 2 of 12 ends by Esc on a shared core, each with exit code 0).
  {
    xharness::child_process watcher(wine_path_, {wine_path_, helper_path_, windows_title_, "ends"},
                                    viewer_server().name());
    const auto watching = [&] { return watcher.output().find("watching") != std::string::npos; };
    xharness::wait_until([&] { return watching() || !watcher.running(); }, 60.0);
    ASSERT_TRUE(watching()) << "wine_window.exe ends does not hold the Windows viewer's process: "
                            << watcher.describe();
    const xharness::rect r = wine_side().rect();
    xharness::move_to(dpy(), r.x + r.w / 2, r.y + r.h / 4);
    xharness::tap_key(dpy(), XK_Escape);
    const std::optional<int> status = wine_->wait_exit(30.0);
    watcher.wait_exit(70.0);
    // "exit CODE", the line's end as Windows writes it (CR LF).
    const std::string said = watcher.output();
    const size_t at = said.find("exit ");
    const std::string code = at == std::string::npos ? "" : said.substr(at + 5, said.find_first_of("\r\n", at) - at - 5);
    EXPECT_EQ(code, "0") << "the Windows viewer's exit, as Windows gives it: " << watcher.describe()
                         << "; its process: " << wine_->describe();
    EXPECT_TRUE(status == std::optional<int>(0) || status == std::optional<int>(128 + SIGKILL))
        << "the Windows viewer's process: " << wine_->describe();
    if (status == std::optional<int>(128 + SIGKILL))
      std::printf("wine_check: the Windows viewer's process was ended by SIGKILL after its program ended\n");
  }
  {
    const xharness::rect r = native_side().rect();
    xharness::move_to(dpy(), r.x + r.w / 2, r.y + r.h / 4);
    xharness::focus_window(dpy(), native_->window());
    xharness::tap_key(dpy(), XK_Escape);
    EXPECT_EQ(native_->process().wait_exit(10.0), std::optional<int>(0))
        << "the native viewer: " << native_->process().describe();
  }
}

}  // namespace
