// The panel's window as the X server sees it: mapped once, at its place and
// size, and drawn before the scene first shows; after the window is resized,
// moved and sized before the scene is drawn again at the new size. Judged by
// the order of X events, not by timings: this test holds the viewer's window
// the way a window manager would (its map waits for us, so nothing of the
// viewer's start-up can be missed) and logs the structure events of the
// window and its panel, and the damage reports of the window, which say when
// the scene (rows from the top edge) or the panel (its strip) was drawn.
// What the panel shows in the scene's first frame at a new size is judged by
// its pixels: the viewer is stopped as that frame is reported, and the panel
// then on screen must be its settled picture at that size.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "viewer_support/late_input.h"
#include "viewer_support/panel_geometry.h"
#include "viewer_support/viewer_session.h"
#include "xharness.h"

namespace {

constexpr int panel_height = panel_geometry::height;

enum class happened { panel_created, panel_configured, panel_mapped, window_configured,
                      scene_drawn, panel_drawn };

const char *name(happened h) {
  switch (h) {
    case happened::panel_created: return "panel created";
    case happened::panel_configured: return "panel configured";
    case happened::panel_mapped: return "panel mapped";
    case happened::window_configured: return "window configured";
    case happened::scene_drawn: return "scene drawn";
    case happened::panel_drawn: return "panel drawn";
  }
  return "?";
}

struct record {
  happened what;
  xharness::rect rect;  // the panel's or window's geometry; what was drawn
};

// One line per record; a run of like records is one line with its count.
std::string describe(const std::vector<record> &log) {
  std::string out;
  for (size_t i = 0; i < log.size();) {
    size_t j = i + 1;
    while (j < log.size() && log[j].what == log[i].what && log[j].rect == log[i].rect) ++j;
    out += std::string("  ") + name(log[i].what) + " " + to_string(log[i].rect);
    if (j - i > 1) out += " (x" + std::to_string(j - i) + ")";
    out += "\n";
    i = j;
  }
  return out;
}

// The viewer on a server of its own, with this test as its window manager.
class watched_viewer {
 public:
  watched_viewer() : app_(viewer_exe(), {viewer_exe()}, server_.name()), events_(server_.name()) {
    // Top-level windows are mapped by us from now on.
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(dpy_, False);
  }

  // Handles events, each as soon as it comes, until `done` says so; throws
  // once the viewer gets nowhere (xharness::patience, given the viewer and
  // its server), saying why and what became of it.
  template <class Done>
  void run_until(Done done, const std::string &what) {
    xharness::patience p(app_.pid(), {server_.pid()});
    const auto handled = [&] {
      while (!done()) {
        if (!XPending(dpy_)) return false;
        XEvent ev;
        XNextEvent(dpy_, &ev);
        handle(ev);
      }
      return true;
    };
    while (!p.poll(handled)) {
      if (p.exhausted())
        throw std::runtime_error("waited in vain for " + what + ": " + p.why() + "; events:\n" + describe(log_) +
                                 "viewer: " + app_.describe() + "\n" + stuck_advice("viewer"));
      pollfd ready{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&ready, 1, 10);
    }
  }

  void start() {
    run_until([&] { return window_ != 0 && count(happened::scene_drawn) >= 3 &&
                           count(happened::panel_drawn) >= 1; }, "the viewer's first frames");
  }

  void resize(int w, int h) {
    log_.clear();
    XResizeWindow(dpy_, window_, unsigned(w), unsigned(h));
    XSync(dpy_, False);
  }

  // Once the panel has been put at `placed`, stops the viewer (SIGSTOP) as
  // the scene's next frame is reported, so that the screen keeps what that
  // frame showed the panel with; stopped() says when, resume() goes on.
  void stop_at_frame_after(const xharness::rect &placed) {
    stop_after_ = placed;
    armed_ = stopped_ = false;
  }
  bool stopped() const { return stopped_; }
  void resume() {
    stopped_ = false;
    app_.send_signal(SIGCONT);
  }
  pid_t pid() const { return app_.pid(); }
  Display *dpy() const { return dpy_; }
  Window window() const { return window_; }
  Window panel() const { return panel_; }

  size_t count(happened h) const {
    return size_t(std::count_if(log_.begin(), log_.end(), [&](const record &r) { return r.what == h; }));
  }
  // Index of the first record of this kind (and place), or the log's size.
  size_t first(happened h, size_t from = 0) const {
    for (size_t i = from; i < log_.size(); ++i)
      if (log_[i].what == h) return i;
    return log_.size();
  }
  size_t first(happened h, const xharness::rect &r) const {
    for (size_t i = 0; i < log_.size(); ++i)
      if (log_[i].what == h && log_[i].rect == r) return i;
    return log_.size();
  }
  const std::vector<record> &log() const { return log_; }
  const xharness::rect &window_rect() const { return window_geometry_; }

 private:
  void handle(const XEvent &ev) {
    if (ev.type == MapRequest && !window_) {
      window_ = ev.xmaprequest.window;
      XWindowAttributes a;
      XGetWindowAttributes(dpy_, window_, &a);
      window_geometry_ = {a.x, a.y, a.width, a.height};
      XSelectInput(dpy_, window_, StructureNotifyMask | SubstructureNotifyMask);
      events_.watch(window_);
      XMapWindow(dpy_, window_);
      XSync(dpy_, False);
      return;
    }
    if (ev.type == MapRequest) {
      XMapWindow(dpy_, ev.xmaprequest.window);
      return;
    }
    if (!window_) return;
    if (ev.type == CreateNotify && ev.xcreatewindow.parent == window_ && !panel_) {
      panel_ = ev.xcreatewindow.window;
      log_.push_back({happened::panel_created, {ev.xcreatewindow.x, ev.xcreatewindow.y,
                                                ev.xcreatewindow.width, ev.xcreatewindow.height}});
    } else if (ev.type == ConfigureNotify && ev.xconfigure.window == panel_ && panel_) {
      const XConfigureEvent &c = ev.xconfigure;
      panel_geometry_ = {c.x, c.y, c.width, c.height};
      log_.push_back({happened::panel_configured, panel_geometry_});
      if (stop_after_ && panel_geometry_ == *stop_after_) armed_ = true;
    } else if (ev.type == ConfigureNotify && ev.xconfigure.window == window_ &&
               ev.xconfigure.event == window_) {
      const XConfigureEvent &c = ev.xconfigure;
      window_geometry_ = {c.x, c.y, c.width, c.height};
      log_.push_back({happened::window_configured, window_geometry_});
    } else if (ev.type == MapNotify && ev.xmap.window == panel_ && panel_) {
      log_.push_back({happened::panel_mapped, {}});
    } else if (const std::optional<xharness::damage_reports::report> d = events_.report_of(ev)) {
      const xharness::rect &area = d->area;
      // A frame of the scene covers the window from its top edge; the panel
      // draws in its strip only.
      if (area.y == 0) {
        log_.push_back({happened::scene_drawn, area});
        if (armed_) {
          app_.send_signal(SIGSTOP);
          armed_ = false;
          stop_after_.reset();
          stopped_ = true;
        }
      }
      else if (panel_ && area.y >= window_geometry_.h - panel_height)
        log_.push_back({happened::panel_drawn, area});
    }
  }

  xharness::xvfb server_;
  xharness::child_process app_;
  // The window's damage reports and, on the same connection, the structure
  // events we select: all in the server's order.
  xharness::damage_reports events_;
  Display *const dpy_ = events_.display();
  Window window_ = 0, panel_ = 0;
  xharness::rect window_geometry_, panel_geometry_;
  std::vector<record> log_;
  std::optional<xharness::rect> stop_after_;
  bool armed_ = false, stopped_ = false;
};

TEST(PanelWindow, IsMappedOnceAtItsPlaceAndDrawnBeforeTheSceneShows) {
  watched_viewer v;
  v.start();
  const auto &log = v.log();
  const size_t created = v.first(happened::panel_created);
  const size_t mapped = v.first(happened::panel_mapped);
  ASSERT_LT(created, log.size()) << describe(log);
  ASSERT_LT(mapped, log.size()) << describe(log);
  EXPECT_EQ(log[created].rect, (xharness::rect{0, 500 - panel_height, 500, panel_height}))
      << describe(log);
  EXPECT_EQ(v.count(happened::panel_mapped), 1u) << describe(log);
  EXPECT_EQ(v.first(happened::panel_configured), log.size())
      << "the panel was moved or sized after it was made:\n" << describe(log);
  EXPECT_LT(v.first(happened::panel_drawn), v.first(happened::scene_drawn))
      << "the scene showed before the panel was drawn:\n" << describe(log);
}

struct size_case {
  int w, h;
};

// Taller, wider, smaller, narrower than the panel, shorter than it, and back.
const size_case resizes[] = {{500, 700}, {800, 700}, {300, 300}, {100, 200}, {640, 90}, {500, 500}};

// Each resize: once the window has its new size, the scene is drawn at most
// once (a frame already on its way) before the panel is at its new place.
TEST(PanelWindow, FollowsAResizeWithinOneSceneFrame) {
  watched_viewer v;
  v.start();
  for (const size_case &s : resizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    const xharness::rect expected{0, s.h - panel_height, std::max(s.w, panel_geometry::packed_width), panel_height};
    v.resize(s.w, s.h);
    v.run_until(
        [&] {
          const size_t placed = v.first(happened::panel_configured, expected);
          return placed < v.log().size() && v.first(happened::scene_drawn, placed) < v.log().size();
        }, "the panel at " + to_string(expected));
    const auto &log = v.log();
    const size_t resized = v.first(happened::window_configured);
    const size_t moved = v.first(happened::panel_configured, expected);
    ASSERT_LT(resized, moved) << describe(log);
    size_t frames_between = 0;
    for (size_t i = resized; i < moved; ++i) frames_between += log[i].what == happened::scene_drawn;
    EXPECT_LE(frames_between, 1u) << describe(log);
  }
}

// Each resize: once the panel is at its new place, its whole new area is
// drawn before the scene's next frame, so no frame drawn at the new size
// shows the new scene beside a blank or half-drawn strip. (The panel's
// window has no background, so the server paints nothing there itself.) A
// frame the viewer was drawing as the resize landed may already cover the
// new size, as Mesa's software rasteriser takes the window's size at each
// frame; FollowsAResizeWithinOneSceneFrame allows that one frame and no more.
TEST(PanelWindow, IsWholeBeforeTheSceneIsDrawnAtANewSize) {
  watched_viewer v;
  v.start();
  for (const size_case &s : resizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    const int panel_w = std::max(s.w, panel_geometry::packed_width);
    const xharness::rect placed{0, s.h - panel_height, panel_w, panel_height};
    // What of the panel shows: the parent clips it to the window.
    const xharness::rect shown{0, s.h - panel_height, std::min(panel_w, s.w), panel_height};
    v.resize(s.w, s.h);
    v.run_until(
        [&] {
          const size_t at = v.first(happened::panel_configured, placed);
          return at < v.log().size() && v.first(happened::scene_drawn, at) < v.log().size();
        }, "the scene drawn after the panel was put at " + to_string(placed));
    const auto &log = v.log();
    const size_t at = v.first(happened::panel_configured, placed);
    const size_t scene = v.first(happened::scene_drawn, at);
    bool panel_whole = false;
    for (size_t i = at; i < scene; ++i)
      panel_whole = panel_whole || (log[i].what == happened::panel_drawn && log[i].rect == shown);
    EXPECT_TRUE(panel_whole) << "no drawing of the panel's whole area " << to_string(shown)
                             << " between its placing and the scene's next frame:\n" << describe(log);
  }
}

// Each resize: the panel in the scene's first frame at the new size is
// already the panel's own picture at that size. The viewer is stopped as
// that frame is reported and the panel's strip taken from the screen then;
// after it goes on, the panel is exposed, and what it draws then is its
// picture. (The scene's frame after a resize is drawn before GLUT hands the
// panel its own reshape, so a panel that showed less in that frame is not
// drawn over before the stop.)
TEST(PanelWindow, ShowsItsWholePictureInTheScenesFirstFrameAtANewSize) {
  watched_viewer v;
  v.start();
  for (const size_case &s : resizes) {
    const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
    SCOPED_TRACE(size);
    const int panel_w = std::max(s.w, panel_geometry::packed_width);
    const xharness::rect placed{0, s.h - panel_height, panel_w, panel_height};
    const xharness::rect shown{0, s.h - panel_height, std::min(panel_w, s.w), panel_height};
    v.stop_at_frame_after(placed);
    v.resize(s.w, s.h);
    v.run_until([&] { return v.stopped(); }, "the scene's first frame at " + size);
    ASSERT_TRUE(wait_stopped(v.pid())) << "the viewer did not stop";
    XSync(v.dpy(), False);
    const xharness::image first = xharness::capture(v.dpy(), v.window(), shown);
    v.resume();

    // The panel's own picture there: what it draws when exposed (its window
    // has no background, so the server paints nothing), once the strip holds
    // still across 5 scene frames.
    const size_t before = v.log().size();
    XClearArea(v.dpy(), v.panel(), 0, 0, 0, 0, True);
    XSync(v.dpy(), False);
    v.run_until([&] { return v.first(happened::panel_drawn, before) < v.log().size(); },
                "the panel drawn when exposed");
    xharness::image settled = xharness::capture(v.dpy(), v.window(), shown), last;
    const bool still = xharness::wait_until(
        [&] {
          const size_t until = v.count(happened::scene_drawn) + 5;
          v.run_until([&] { return v.count(happened::scene_drawn) >= until; }, "more frames");
          last = settled;
          settled = xharness::capture(v.dpy(), v.window(), shown);
          return xharness::compare(settled, last, 2).differing_pixels == 0;
        },
        10.0, 0.0);
    ASSERT_TRUE(still) << "the panel keeps changing";
    EXPECT_TRUE(same_picture(first, settled, current_test_name() + "-" + size))
        << "the panel in the scene's first frame at " << size << " is not its picture there";
  }
}

}  // namespace
