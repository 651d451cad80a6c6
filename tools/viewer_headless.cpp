// Runs the viewer on a private Xvfb, waits until its window and its control
// panel have been drawn and the picture holds still, saves a screenshot and
// ends the viewer with Esc, as a user would.
//   viewer-headless VIEWER OUT.png [WIDTHxHEIGHT] [-- VIEWER-ARGUMENTS...]
// With WIDTHxHEIGHT the window is resized to that size first (the viewer
// opens at 500x500). What follows `--` goes to the viewer, whose command line
// goes to GLUT.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "xharness.h"

namespace {

int usage(const char *self) {
  std::fprintf(stderr, "usage: %s VIEWER OUT.png [WIDTHxHEIGHT] [-- VIEWER-ARGUMENTS...]\n", self);
  return 2;
}

// "640x480" to 640 and 480; false unless both are whole numbers from 1 on.
bool parse_size(const std::string &text, int &w, int &h) {
  char x = 0, rest = 0;
  return std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && x == 'x' && w > 0 &&
         h > 0 && w <= 10000 && h <= 10000;
}

// The window has a viewable subwindow along its whole bottom edge: the
// panel, docked.
bool panel_docked(Display *dpy, Window w) {
  const xharness::rect r = xharness::window_rect(dpy, w);
  for (const xharness::child_window &c : xharness::child_windows(dpy, w))
    if (c.viewable && c.area.x == 0 && c.area.y + c.area.h == r.h && c.area.w >= r.w) return true;
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc), viewer_args;
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == "--") {
      viewer_args.assign(args.begin() + long(i) + 1, args.end());
      args.resize(i);
      break;
    }
  int width = 0, height = 0;
  if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && !parse_size(args[2], width, height)))
    return usage(argv[0]);
  const std::string viewer = args[0], out = args[1];
  try {
    xharness::xvfb server;
    Display *dpy = server.display();
    xharness::frame_watch since_start(dpy);
    std::vector<std::string> viewer_argv{viewer};
    viewer_argv.insert(viewer_argv.end(), viewer_args.begin(), viewer_args.end());
    xharness::child_process app(viewer, viewer_argv, server.name());
    Window w = 0;
    xharness::wait_until(
        [&] { return (w = xharness::find_window_by_pid(dpy, app.pid(), 0.0)) != 0 || !app.running(); },
        20.0);
    if (!w) {
      std::fprintf(stderr, "viewer-headless: the viewer opened no window\n%s", app.output().c_str());
      return 1;
    }
    if (!xharness::wait_until([&] { return panel_docked(dpy, w); }, 20.0)) {
      std::fprintf(stderr, "viewer-headless: the viewer's panel did not dock\n%s", app.output().c_str());
      return 1;
    }
    xharness::image shot = xharness::capture_settled(dpy, w, since_start, {}, 20.0);
    const xharness::rect opened = xharness::window_rect(dpy, w);
    if (width && (width != opened.w || height != opened.h)) {
      xharness::frame_watch since_resize(dpy);
      xharness::resize(dpy, w, width, height);
      const bool sized = xharness::wait_until(
          [&] {
            const xharness::rect r = xharness::window_rect(dpy, w);
            return r.w == width && r.h == height && panel_docked(dpy, w);
          },
          20.0);
      if (!sized) {
        std::fprintf(stderr, "viewer-headless: the window did not take the size %dx%d\n", width, height);
        return 1;
      }
      shot = xharness::capture_settled(dpy, w, since_resize, {}, 20.0);
    }
    if (!xharness::write_png(shot, out)) {
      std::fprintf(stderr, "viewer-headless: cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("The viewer ran on a private X server; its window (%dx%d) is saved as %s\n", shot.width,
                shot.height, out.c_str());
    // Esc in the scene ends the viewer; when the panel covers the whole
    // window there is no scene to type it in, and the window is closed
    // instead, as a window manager would.
    const xharness::rect r = xharness::window_rect(dpy, w);
    const int x = std::min(r.w / 2, DisplayWidth(dpy, DefaultScreen(dpy)) - 1 - r.x);
    bool scene_shows = true;
    for (const xharness::child_window &c : xharness::child_windows(dpy, w))
      if (c.viewable && c.area.contains(x, 0)) scene_shows = false;
    if (scene_shows) {
      xharness::move_to(dpy, r.x + x, r.y);
      xharness::tap_key(dpy, XK_Escape);
    } else {
      xharness::send_wm_delete(dpy, w);
    }
    const auto status = app.wait_exit(10.0);
    if (!status || *status != 0) {
      std::fprintf(stderr, "viewer-headless: the viewer did not end cleanly\n");
      return 1;
    }
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "viewer-headless: %s\n", e.what());
    return 1;
  }
}
