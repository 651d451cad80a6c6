// The toolkit's panel window in programs that never ask it to re-place its
// panels and idle in each of the usual ways (panel_program.cpp): through
// the toolkit, with their own GLUT idle function, or not at all. In each the
// window opens docked along the bottom edge at its packed size, is drawn
// with the panel's background, and its zoom control drives the program.
// Then the toolkit's other two hooks: a reshape callback handed to it, and a
// null idle function.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "viewer_support/panel_geometry.h"
#include "xharness.h"

namespace {

// The toolkit's test program: $PANEL_PROGRAM where set, else the one built
// with this test.
std::string panel_program() { return xharness::program_path("PANEL_PROGRAM", PANEL_PROGRAM); }

// Every wait on the program lasts for as long as it is getting on
// (xharness::patience, given it and its server): a busy machine makes it
// slow, not failed, while a program that hangs ends the wait, and the
// message says so and what became of the program.
xharness::patience progress(xharness::xvfb &server, xharness::child_process &app) {
  return xharness::patience(app.pid(), {server.pid()});
}

// Why a wait on `p` ended, and what became of the program.
std::string stuck(const xharness::patience &p, xharness::child_process &app) {
  return p.why() + "; the program is " + app.describe();
}

// The program's panel opens along its bottom edge, is drawn, and drives the
// program: a 20 px zoom drag up (0.1 a pixel) turns its blue magenta. The
// program's window goes to `window`, if given.
void expect_a_working_panel(xharness::xvfb &server, xharness::child_process &app, const std::string &name,
                            Window *window = nullptr) {
  Display *dpy = server.display();
  xharness::patience opening = progress(server, app);
  const Window w = xharness::find_window_by_pid(dpy, app.pid(), opening);
  ASSERT_NE(w, 0u) << "no window opened: " << stuck(opening, app);
  if (window) *window = w;

  std::optional<xharness::child_window> panel;
  xharness::patience docking = progress(server, app);
  ASSERT_TRUE(xharness::wait_until([&] { return (panel = xharness::viewable_child(dpy, w)).has_value(); },
                                   docking))
      << "no panel window opened: " << stuck(docking, app);
  EXPECT_EQ(panel->area, (xharness::rect{0, 120, 300, 80}));

  // Panel grey at a spot with no control, the program's blue above it.
  const xharness::pixel_test panel_grey = xharness::near_colour({204, 204, 204}, 2);
  const xharness::pixel_test blue = xharness::near_colour({0, 0, 255}, 2);
  xharness::patience drawing = progress(server, app);
  const bool drawn = xharness::wait_until(
      [&] {
        const xharness::image img = xharness::capture(dpy, w);
        return panel_grey(img.at(250, 160)) && blue(img.at(150, 50));
      },
      drawing);
  if (!drawn) xharness::save_on_failure(xharness::capture(dpy, w), "panel-opens-" + name);
  ASSERT_TRUE(drawn) << "the panel and the program were not drawn: " << stuck(drawing, app);

  const xharness::rect at = xharness::window_rect(dpy, w);
  const int x = at.x + panel->area.x + panel_geometry::zoom_x;
  const int y = at.y + panel->area.y + panel_geometry::zoom_y;
  xharness::drag(dpy, x, y, x, y - 20);
  const xharness::pixel_test magenta = xharness::near_colour({255, 0, 255}, 2);
  xharness::patience zooming = progress(server, app);
  const bool zoomed = xharness::wait_until(
      [&] { return magenta(xharness::capture(dpy, w).at(150, 50)); }, zooming);
  if (!zoomed) xharness::save_on_failure(xharness::capture(dpy, w), "panel-zoom-" + name);
  EXPECT_TRUE(zoomed) << "a zoom drag did not reach the program: " << stuck(zooming, app);
}

class PanelOpens : public testing::TestWithParam<const char *> {};

TEST_P(PanelOpens, DrawnAndWorkingWithoutTheToolkitsReshape) {
  xharness::xvfb server;
  xharness::child_process app(panel_program(), {panel_program(), GetParam()}, server.name());
  expect_a_working_panel(server, app, GetParam());
}

// Everything drawn on a server's screen from before a program starts, in the
// order the server drew it (root coordinates).
class screen_drawings {
 public:
  explicit screen_drawings(const xharness::xvfb &server) : reports_(server.name()) {
    reports_.watch(DefaultRootWindow(reports_.display()));
  }
  // Takes in what has been drawn up to now.
  const std::vector<xharness::rect> &drawn() {
    for (const xharness::damage_reports::report &r : reports_.take()) drawn_.push_back(r.area);
    return drawn_;
  }

 private:
  xharness::damage_reports reports_;
  std::vector<xharness::rect> drawn_;
};

bool inside(const xharness::rect &a, const xharness::rect &b) {
  return a.w > 0 && a.h > 0 && b.contains(a.x, a.y) && b.contains(a.x + a.w - 1, a.y + a.h - 1);
}

// Whatever way the program idles, its panel opens whole before the program
// first draws: the server's first drawing in the program's own part of the
// window comes after a drawing of the panel's whole strip.
TEST_P(PanelOpens, WholeBeforeTheProgramsFirstFrame) {
  xharness::xvfb server;
  screen_drawings screen(server);
  xharness::child_process app(panel_program(), {panel_program(), GetParam()}, server.name());
  Display *dpy = server.display();
  xharness::patience opening = progress(server, app);
  const Window w = xharness::find_window_by_pid(dpy, app.pid(), opening);
  ASSERT_NE(w, 0u) << "no window opened: " << stuck(opening, app);
  const xharness::rect at = xharness::window_rect(dpy, w);
  const xharness::rect scene{at.x, at.y, at.w, at.h - 80}, strip{at.x, at.y + at.h - 80, at.w, 80};
  size_t first_frame = 0;
  const auto framed = [&] {
    const std::vector<xharness::rect> &d = screen.drawn();
    for (first_frame = 0; first_frame < d.size(); ++first_frame)
      if (inside(d[first_frame], scene)) return true;
    return false;
  };
  xharness::patience drawing = progress(server, app);
  ASSERT_TRUE(xharness::wait_until(framed, drawing)) << "the program never drew: " << stuck(drawing, app);
  const std::vector<xharness::rect> &d = screen.drawn();
  std::string order;
  bool panel_first = false;
  for (size_t i = 0; i <= first_frame; ++i) {
    order += "  " + to_string(d[i]) + (i == first_frame ? " (the program's first frame)\n" : "\n");
    panel_first = panel_first || (i < first_frame && d[i] == strip);
  }
  EXPECT_TRUE(panel_first) << "no drawing of the whole strip " << to_string(strip)
                           << " before the program's first frame:\n" << order;
}

// Where GLUT draws without GLX the toolkit's X11 part can do nothing: it says
// so, once, and the panel works all the same.
TEST(PanelWithoutGlx, SaysOnceWhatWillNotWorkAndStillWorks) {
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
  xharness::xvfb server;
  xharness::child_process app(panel_program(), {panel_program(), "toolkit"}, server.name(),
                        {{"LD_PRELOAD", xharness::program_path("NO_GLX_DISPLAY", NO_GLX_DISPLAY)}, {"ASAN_OPTIONS", asan}});
  expect_a_working_panel(server, app, "no-glx");
  const std::string out = app.output();
  const std::string line = "glui: GLUT gives no GLX display";
  const size_t first = out.find(line);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find(line, first + 1), std::string::npos) << "said more than once:\n" << out;
  EXPECT_NE(out.find("Shift-Tab"), std::string::npos) << out;
}

// The panel the program's window holds, once it is at `want` (relative to
// the window); the last place seen otherwise, once `p` is exhausted.
xharness::rect panel_at(Display *dpy, Window w, const xharness::rect &want, xharness::patience &p) {
  xharness::rect seen{};
  xharness::wait_until(
      [&] {
        if (const auto c = xharness::viewable_child(dpy, w)) seen = c->area;
        return seen == want;
      },
      p);
  return seen;
}

// A program that hands the toolkit its reshape callback has its panel put
// back along the bottom edge, as wide as the window (or as its controls),
// at each new size.
TEST(ForwardedReshape, PutsThePanelAlongTheBottomEdgeAtEachNewSize) {
  xharness::xvfb server;
  xharness::child_process app(panel_program(), {panel_program(), "reshape"}, server.name());
  Window w = 0;
  ASSERT_NO_FATAL_FAILURE(expect_a_working_panel(server, app, "reshape", &w));
  Display *dpy = server.display();
  const struct {
    int w, h;
  } sizes[] = {{400, 300}, {90, 150}, {300, 200}};
  for (const auto &s : sizes) {
    xharness::resize(dpy, w, s.w, s.h);
    const xharness::rect want{0, s.h - 80, std::max(s.w, panel_geometry::packed_width), 80};
    xharness::patience placing = progress(server, app);
    EXPECT_EQ(panel_at(dpy, w, want, placing), want) << "at " << s.w << "x" << s.h << ": " << stuck(placing, app);
  }
}

// ... and calls the program's reshape callback with each new size, once the
// panel is there: the program prints what it was given, and where it found
// the panel's window, a line each call.
TEST(ForwardedReshape, CallsTheProgramsCallbackOnceThePanelIsPlaced) {
  xharness::xvfb server;
  xharness::child_process app(panel_program(), {panel_program(), "reshape"}, server.name());
  Window w = 0;
  ASSERT_NO_FATAL_FAILURE(expect_a_working_panel(server, app, "reshape", &w));
  Display *dpy = server.display();
  // The lines printed since the last size's.
  size_t seen = 0;
  const auto said = [&](const std::string &line) {
    const std::string out = app.output();
    const size_t at = out.find(line + "\n", seen);
    if (at == std::string::npos) return false;
    seen = at + line.size() + 1;
    return true;
  };
  EXPECT_TRUE(said("reshaped 300x200, panel at 0,120")) << app.output();
  const struct {
    int w, h;
  } sizes[] = {{400, 300}, {90, 150}, {300, 200}};
  for (const auto &s : sizes) {
    xharness::resize(dpy, w, s.w, s.h);
    const std::string want =
        "reshaped " + std::to_string(s.w) + "x" + std::to_string(s.h) + ", panel at 0," + std::to_string(s.h - 80);
    xharness::patience saying = progress(server, app);
    EXPECT_TRUE(xharness::wait_until([&] { return said(want); }, saying))
        << "no \"" << want << "\" in what the program said: " << stuck(saying, app);
  }
}

// Whether the program's green, which follows the ball's turn, takes eight
// values while the program is getting on (`p`): the ball spins and each
// step redraws the program.
bool colour_follows_a_spin(Display *dpy, Window w, xharness::patience &p) {
  std::vector<int> greens;
  return xharness::wait_until(
      [&] {
        const int g = xharness::capture(dpy, w).at(150, 50).g;
        if (std::find(greens.begin(), greens.end(), g) == greens.end()) greens.push_back(g);
        return greens.size() >= 8;
      },
      p);
}

// The toolkit's program handing it a null idle function, its panel seen
// working, and where its ball is on the screen.
class NullIdleFunction : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(expect_a_working_panel(server, app, "null", &w));
    at = xharness::window_rect(dpy, w);
    x = at.x + panel_geometry::ball_x;
    y = at.y + 120 + panel_geometry::ball_y;
  }
  xharness::xvfb server;
  xharness::child_process app{panel_program(), {panel_program(), "null"}, server.name()};
  Display *dpy = server.display();
  Window w = 0;
  xharness::rect at;
  int x = 0, y = 0;
};

// A program that hands the toolkit a null idle function still gets a
// flicked ball's spin: the toolkit takes GLUT's idle callback for as long as
// the ball spins, and each step redraws the program, whose green follows
// the turn. Without the spin, its colour would hold still after the drag.
TEST_F(NullIdleFunction, AFlickedBallStillSpinsAndRedrawsTheProgram) {
  xharness::drag(dpy, x - 15, y, x + 15, y, 6);  // let go while moving
  xharness::patience spinning = progress(server, app);
  EXPECT_TRUE(colour_follows_a_spin(dpy, w, spinning))
      << "the program's colour held still after the flick: the ball did not spin: " << stuck(spinning, app);
}

// With no idle function of the program's, once the ball stops the toolkit
// takes its idle callback off GLUT: the program sleeps until its next event
// (with an idle callback GLUT never waits, and the process is always
// running or ready to). A zoom drag after the press that stops the ball
// shows once both are handled; a flick after that spins again.
TEST_F(NullIdleFunction, OnceNothingSpinsTheProgramSleepsUntilAFlick) {
  const auto sleeps = [&] {
    return xharness::wait_until([&] { return xharness::process_state(app.pid()) == 'S'; }, 10.0, 0.001);
  };
  const int zoom_x = at.x + panel_geometry::zoom_x, zoom_y = at.y + 120 + panel_geometry::zoom_y;
  for (int round = 0; round < 2; ++round) {
    xharness::drag(dpy, x - 15, y, x + 15, y, 6);  // let go while moving
    xharness::patience spinning = progress(server, app);
    EXPECT_TRUE(colour_follows_a_spin(dpy, w, spinning))
        << "round " << round << ": the ball did not spin: " << stuck(spinning, app);
    xharness::click(dpy, x, y);  // stops it
    // The zoom at 2 (red 255) from the working panel's drag, then 0, then 2.
    const int red = round == 0 ? 0 : 255;
    xharness::drag(dpy, zoom_x, zoom_y, zoom_x, zoom_y + (round == 0 ? 20 : -20));
    xharness::patience zooming = progress(server, app);
    EXPECT_TRUE(xharness::wait_until([&] { return xharness::capture(dpy, w).at(150, 50).r == red; }, zooming))
        << "round " << round << ": the zoom drag did not show: " << stuck(zooming, app);
    EXPECT_TRUE(sleeps()) << "round " << round << ": the program never waits once the ball has stopped ("
                          << xharness::process_state(app.pid()) << ")";
  }
}

// A main gfx window other than the panel's parent (the program's own
// subwindow, 60x40 at 20,20, with no idle function to redraw it) is what a
// control's change redraws: a 20 px zoom drag up (0.1 a pixel) takes the
// zoom from 0 to 2, and the subwindow, drawn green with a quarter of the
// zoom as red, shows it.
TEST(MainGfxWindow, AControlsChangeRedrawsTheWindowTheProgramNamed) {
  xharness::xvfb server;
  xharness::child_process app(panel_program(), {panel_program(), "gfx"}, server.name());
  Display *dpy = server.display();
  xharness::patience opening = progress(server, app);
  const Window w = xharness::find_window_by_pid(dpy, app.pid(), opening);
  ASSERT_NE(w, 0u) << "no window opened: " << stuck(opening, app);
  const xharness::rect panel_area{0, 120, 300, 80};
  const auto panel_open = [&] {
    for (const xharness::child_window &c : xharness::child_windows(dpy, w))
      if (c.viewable && c.area == panel_area) return true;
    return false;
  };
  xharness::patience docking = progress(server, app);
  ASSERT_TRUE(xharness::wait_until(panel_open, docking)) << "no panel window opened: " << stuck(docking, app);

  std::string why;  // what became of the program, when something did not show
  const auto shows = [&](const xharness::rgb &colour, const std::string &name) {
    const xharness::pixel_test near = xharness::near_colour(colour, 2);
    xharness::patience drawing = progress(server, app);
    const bool shown = xharness::wait_until(
        [&] {
          const xharness::image img = xharness::capture(dpy, w);
          return near(img.at(50, 40)) && xharness::near_colour({204, 204, 204}, 2)(img.at(250, 160));
        },
        drawing);
    if (!shown) {
      xharness::save_on_failure(xharness::capture(dpy, w), "main-gfx-" + name);
      why = stuck(drawing, app);
    }
    return shown;
  };
  ASSERT_TRUE(shows({0, 255, 0}, "opened")) << "the subwindow and the panel were not drawn: " << why;

  const xharness::rect at = xharness::window_rect(dpy, w);
  const int x = at.x + panel_area.x + panel_geometry::zoom_x;
  const int y = at.y + panel_area.y + panel_geometry::zoom_y;
  xharness::drag(dpy, x, y, x, y - 20);
  EXPECT_TRUE(shows({128, 255, 0}, "zoomed")) << "the program's subwindow did not show the zoom at 2: " << why;
}

// A panel along any side but the bottom, or along none or two, is refused:
// the call returns null and says why; the bottom works as ever.
TEST(CreateGluiSubwindow, RefusesEverySideButTheBottomAndSaysWhy) {
  // GLUI's values of its sides.
  constexpr long GLUI_SUBWINDOW_TOP = 4, GLUI_SUBWINDOW_BOTTOM = 8, GLUI_SUBWINDOW_LEFT = 16,
                 GLUI_SUBWINDOW_RIGHT = 32;
  const struct {
    long flags;
    bool made;
  } cases[] = {{GLUI_SUBWINDOW_TOP, false},    {GLUI_SUBWINDOW_LEFT, false},
               {GLUI_SUBWINDOW_RIGHT, false},  {0, false},
               {GLUI_SUBWINDOW_TOP | GLUI_SUBWINDOW_BOTTOM, false},
               {GLUI_SUBWINDOW_BOTTOM | GLUI_SUBWINDOW_RIGHT, false},
               {GLUI_SUBWINDOW_BOTTOM, true}};
  std::vector<std::string> argv{panel_program(), "sides"};
  for (const auto &c : cases) argv.push_back(std::to_string(c.flags));
  xharness::xvfb server;
  xharness::child_process app(panel_program(), argv, server.name());
  xharness::patience ending = progress(server, app);
  ASSERT_EQ(app.wait_exit(ending), 0) << stuck(ending, app);
  const std::string out = app.output();
  const std::string why = "glui: create_glui_subwindow: only GLUI_SUBWINDOW_BOTTOM is supported\n";
  size_t from = 0;
  for (const auto &c : cases) {
    const std::string said = "side " + std::to_string(c.flags) + ": " + (c.made ? "a panel" : "no panel") + "\n";
    const size_t at = out.find(said, from);
    ASSERT_NE(at, std::string::npos) << "no \"" << said << "\" after what came before it in:\n" << out;
    const std::string before = out.substr(from, at - from);
    if (c.made)
      EXPECT_EQ(before.find("glui:"), std::string::npos) << "side " << c.flags << ":\n" << before;
    else
      EXPECT_NE(before.find(why), std::string::npos) << "side " << c.flags << " said not why:\n" << before;
    from = at + said.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Idle, PanelOpens, testing::Values("toolkit", "glut", "none", "null"),
                         [](const testing::TestParamInfo<const char *> &i) { return std::string(i.param); });

}  // namespace
