// Runs the viewer on a private Xvfb, waits for its picture to settle, saves a
// screenshot and ends the viewer with Esc, as a user would.
//   viewer-headless VIEWER OUT.png [WIDTHxHEIGHT]
#include <X11/keysym.h>

#include <cstdio>
#include <string>

#include "xharness.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s VIEWER OUT.png\n", argv[0]);
    return 2;
  }
  const std::string viewer = argv[1], out = argv[2];
  try {
    xharness::Xvfb server;
    xharness::Process app(viewer, {viewer}, server.name());
    Display *dpy = server.display();
    const Window w = xharness::find_window_by_pid(dpy, app.pid(), 20.0);
    if (!w) {
      std::fprintf(stderr, "viewer-headless: the viewer opened no window\n%s", app.output().c_str());
      return 1;
    }
    xharness::sleep_s(0.5);
    const xharness::Image shot = xharness::capture_stable(dpy, w, {}, 20.0);
    if (!xharness::write_png(shot, out)) {
      std::fprintf(stderr, "viewer-headless: cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("The viewer ran on a private X server; its window is saved as %s\n", out.c_str());
    const xharness::Rect r = xharness::window_rect(dpy, w);
    xharness::move_to(dpy, r.x + r.w / 2, r.y + r.h / 4);
    xharness::tap_key(dpy, XK_Escape);
    const auto status = app.wait_exit(10.0);
    if (!status || *status != 0) {
      std::fprintf(stderr, "viewer-headless: the viewer did not end cleanly on Esc\n");
      return 1;
    }
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "viewer-headless: %s\n", e.what());
    return 1;
  }
}
