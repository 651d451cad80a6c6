// How often the panel is drawn, counted from outside through the server's
// damage reports (one drawing of the panel is one buffer swap, which the
// server reports as one rectangle): once at start-up, once for each resize
// of every kind, key and drag step, none at rest, and once more when the
// window system has lost its pixels (covered, then uncovered). Each count
// is taken once the change shows and the scene has drawn 20 frames since
// (one an idle pass), so a second drawing of the same change, which GLUT
// asks for after every reshape and expose, would be counted.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "viewer_support/panel_geometry.h"
#include "viewer_support/panel_input.h"
#include "viewer_support/viewer_session.h"

namespace {

using namespace panel_geometry;

constexpr int settle_frames = 20;

// The panel window's damage reports, each one drawing, from when it is made
// (the server's first report, of the whole window as the watch begins, is
// not one).
class drawings {
 public:
  explicit drawings(const viewer_session &v) : reports_(viewer_server().name()) {
    reports_.watch(v.panel());
    reports_.take();
  }
  // Those since the last call, and what they covered, for a failure's message.
  int take() {
    int n = 0;
    for (const xharness::damage_reports::report &r : reports_.take()) {
      seen_ += " " + to_string(r.area);
      ++n;
    }
    return n;
  }
  // What the drawings counted since the last forget() covered.
  std::string seen() const { return seen_.empty() ? " none" : seen_; }
  void forget() { seen_.clear(); }

 private:
  xharness::damage_reports reports_;
  std::string seen_;
};

// Whether the scene's frames show at this size: not when the panel covers
// the whole window.
bool scene_shows(const viewer_session &v) { return v.rect().h > height; }

// The panel's drawings from `panel` once the viewer has gone on for a while:
// drawn settle_frames more scene frames, or where the scene does not show,
// handled two Tabs, each drawn (counted with them: 2 more).
int drawings_once_settled(viewer_session &v, drawings &panel) {
  if (scene_shows(v)) {
    EXPECT_TRUE(v.wait_frames(settle_frames)) << "the scene should be drawn all the time";
    return panel.take();
  }
  int n = panel.take();
  for (int tab = 0; tab < 2; ++tab) {
    xharness::move_to(v.dpy(), v.panel_root_x(5), v.panel_root_y(height - 5));
    xharness::tap_key(v.dpy(), XK_Tab);
    int now = 0;
    xharness::patience p = v.patience();
    EXPECT_TRUE(xharness::wait_until([&] { return (now += panel.take()) > 0; }, p, 0.005))
        << "the panel was not drawn for a Tab";
    n += now;
  }
  return n - 2;
}

// Waits until the panel has been drawn since the last take, and returns its
// drawings once settled.
int drawings_of_change(viewer_session &v, drawings &panel) {
  int n = 0;
  xharness::patience p = v.patience();
  EXPECT_TRUE(xharness::wait_until([&] { return (n += panel.take()) > 0; }, p, 0.005))
      << "the panel was not drawn";
  return n + drawings_once_settled(v, panel);
}

TEST(PanelDrawings, OnceAtStartUpAndNoneAtRest) {
  // The whole screen watched from before the viewer starts: the panel's
  // window does not exist yet.
  xharness::damage_reports screen(viewer_server().name());
  screen.watch(DefaultRootWindow(screen.display()));
  viewer_session v;
  ASSERT_TRUE(v.wait_frames(settle_frames));
  const xharness::rect window = v.rect(), panel = v.panel_rect();
  const xharness::rect strip{window.x + panel.x, window.y + panel.y, std::min(panel.w, window.w), panel.h};
  std::vector<xharness::rect> drawn;
  for (const xharness::damage_reports::report &r : screen.take())
    if (strip.contains(r.area)) drawn.push_back(r.area);
  std::string seen;
  for (const xharness::rect &r : drawn) seen += " " + to_string(r);
  ASSERT_EQ(drawn.size(), 1u) << "drawings in the panel's strip " << to_string(strip) << ":" << seen;
  EXPECT_EQ(drawn[0], strip);

  // At rest, with the pointer moving over it: none in 100 scene frames.
  drawings counter(v);
  for (int i = 0; i < 10; ++i) xharness::move_to(v.dpy(), v.panel_root_x(10 * i), v.panel_root_y(40));
  ASSERT_TRUE(v.wait_frames(100));
  EXPECT_EQ(counter.take(), 0) << "the panel was drawn with nothing changed in it:" << counter.seen();
}

struct size_case {
  int w, h;
  const char *what;
};

void PrintTo(const size_case &c, std::ostream *os) { *os << c.w << "x" << c.h << " (" << c.what << ")"; }

// From 500x500, one after the other: each moves the panel, sizes it, or
// shows a part of it the window hid, so each needs exactly one drawing.
const size_case resizes[] = {
    {600, 500, "wider"},
    {700, 500, "wider"},
    {450, 500, "narrower"},
    {400, 500, "narrower"},
    {400, 600, "taller"},
    {400, 300, "shorter"},
    {400, 450, "taller"},
    {400, 200, "shorter"},
    {550, 350, "both larger"},
    {300, 600, "narrower, taller"},
    {640, 240, "wider, shorter"},
    {480, 480, "both smaller"},
    {100, 480, "narrower than the panel"},
    {100, 300, "narrower than the panel, shorter"},
    {80, 200, "narrower than the panel, both smaller"},
    {110, 200, "wider, still narrower than the panel: more of it shows"},
    {60, 60, "shorter and narrower than the panel"},
    {110, 70, "both larger, still smaller than the panel"},
    {90, 40, "both smaller, smaller than the panel"},
    {500, 500, "back"},
};

TEST(PanelDrawings, OnceForEachResize) {
  viewer_session v;
  drawings panel(v);
  ASSERT_TRUE(v.wait_frames(settle_frames));
  panel.take();
  for (const size_case &s : resizes) {
    SCOPED_TRACE(::testing::PrintToString(s));
    panel.forget();
    v.resize(s.w, s.h);
    EXPECT_EQ(drawings_of_change(v, panel), 1) << "drawn:" << panel.seen();
  }
}

struct key_case {
  KeySym key;
  const char *what;
};

TEST(PanelDrawings, OnceForEachKeyAndEachDragStep) {
  viewer_session v;
  Display *dpy = v.dpy();
  // Moved first (a height-only resize moves the panel and keeps its size),
  // as a panel is moved before a user's keys.
  v.resize(500, 460);
  drawings panel(v);
  xharness::move_to(dpy, v.panel_root_x(empty_x), v.panel_root_y(empty_y));
  ASSERT_TRUE(v.wait_frames(settle_frames));
  panel.take();
  const key_case keys[] = {
      {XK_Tab, "Tab to the ball"},     {XK_Right, "Right on the ball"}, {XK_Left, "Left on the ball"},
      {XK_Up, "Up on the ball"},       {XK_Down, "Down on the ball"},   {XK_Tab, "Tab to Zoom"},
      {XK_Tab, "Tab to no control"},   {XK_Tab, "Tab to the ball"},
  };
  for (const key_case &k : keys) {
    SCOPED_TRACE(k.what);
    panel.forget();
    xharness::tap_key(dpy, k.key);
    EXPECT_EQ(drawings_of_change(v, panel), 1) << "drawn:" << panel.seen();
  }

  // A drag on the ball, one motion at a time, each turning it.
  xharness::move_to(dpy, v.panel_root_x(ball_x), v.panel_root_y(ball_y));
  const xharness::held button(dpy, {}, {1});
  ASSERT_TRUE(v.wait_frames(settle_frames));
  panel.take();
  for (int step = 1; step <= 8; ++step) {
    SCOPED_TRACE("drag step " + std::to_string(step));
    const std::vector<float> before = rotation_of(v);
    panel.forget();
    xharness::move_to(dpy, v.panel_root_x(ball_x + 3 * step), v.panel_root_y(ball_y + step));
    EXPECT_EQ(drawings_of_change(v, panel), 1) << "drawn:" << panel.seen();
    EXPECT_NE(rotation_of(v), before) << "the step did not turn the ball";
  }
}

struct cover_case {
  const char *what;
  xharness::rect cover;  // relative to the panel
};

void PrintTo(const cover_case &c, std::ostream *os) { *os << c.what; }

class PanelCovered : public ::testing::TestWithParam<cover_case> {};

// Covered, the panel loses nothing that shows, and is not drawn; uncovered,
// the server has lost those pixels (the panel's window keeps none), and it
// is drawn once, its picture whole again.
TEST_P(PanelCovered, IsDrawnOnceWhenUncovered) {
  viewer_session v;
  Display *dpy = v.dpy();
  drawings panel(v);
  const xharness::image before = xharness::capture(dpy, v.panel());
  const xharness::rect &c = GetParam().cover;
  XSetWindowAttributes a;
  a.override_redirect = True;
  a.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
  const Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), v.panel_root_x(c.x), v.panel_root_y(c.y),
                                     unsigned(c.w), unsigned(c.h), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(dpy, cover);
  XSync(dpy, False);
  ASSERT_TRUE(v.wait_frames(settle_frames));
  panel.take();
  ASSERT_TRUE(v.wait_frames(settle_frames));
  EXPECT_EQ(panel.take(), 0) << "drawn while covered, with nothing changed";
  XDestroyWindow(dpy, cover);
  XSync(dpy, False);
  panel.forget();
  EXPECT_EQ(drawings_of_change(v, panel), 1) << "drawn:" << panel.seen();
  const xharness::image after = xharness::capture(dpy, v.panel());
  EXPECT_LE(xharness::compare(after, before, 2).differing_pixels, 0) << "the panel is not whole again";
  if (::testing::Test::HasFailure()) {
    xharness::save_on_failure(before, current_test_name() + "-before");
    xharness::save_on_failure(after, current_test_name() + "-after");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelCovered,
                         ::testing::Values(cover_case{"whole", {0, 0, 500, 80}},
                                           cover_case{"the ball only", {20, 20, 30, 30}},
                                           cover_case{"its right end", {400, 0, 100, 80}}),
                         [](const ::testing::TestParamInfo<cover_case> &i) {
                           std::string name = i.param.what;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
