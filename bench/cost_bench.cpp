// cost-bench: what the viewer costs beyond its scene, each figure a ratio
// of two things measured side by side in one run, on a private Xvfb with
// Mesa's llvmpipe:
//   start-up   the time from spawn to the first finished picture in every
//              window (the scene's part and the panel's strip each drawn
//              whole at least once, seen in the server's damage reports of
//              the screen), for scene-viewer and for startup-floor (the same
//              scene with a GLUT subwindow in the strip that only clears; no
//              toolkit), cold starts alternated, median of each
//   drawings   the panel's drawings per change, counted in the server's
//              damage reports of its window: at start-up, for each of 20
//              resizes of every kind, for each of 8 keys, and at rest over
//              200 scene frames (per 100 frames there)
//   hidden     the processor time of the viewer and its X server over 5 s
//              with a flicked ball spinning and the window unmapped, over
//              the same 5 s shown
// Usage: cost-bench [--starts N]   (default 9 cold starts of each)
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xharness.h"

namespace {

constexpr int window_size = 500, strip = 80, left = 200, top = 200;

double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Spawn to the first finished picture in both windows, in ms, or -1.
double start_up_ms(xharness::xvfb &server, const std::string &exe) {
  xharness::damage_reports screen(server.name());
  screen.watch(DefaultRootWindow(screen.display()));
  screen.take();
  const xharness::rect scene{left, top, window_size, window_size - strip};
  const xharness::rect panel{left, top + window_size - strip, window_size, strip};
  const double spawned = now_s();
  xharness::child_process app(exe, {exe}, server.name());
  bool scene_drawn = false, panel_drawn = false;
  while (now_s() - spawned < 30 && !(scene_drawn && panel_drawn)) {
    for (const xharness::damage_reports::report &r : screen.take()) {
      scene_drawn = scene_drawn || r.area.contains(scene);
      panel_drawn = panel_drawn || r.area.contains(panel);
    }
    if (!(scene_drawn && panel_drawn)) xharness::sleep_s(0.0002);
  }
  const double ms = (now_s() - spawned) * 1000;
  return scene_drawn && panel_drawn ? ms : -1;
}

struct viewer {
  explicit viewer(xharness::xvfb &s) : server(s), app(exe(), {exe()}, s.name()) {
    window = xharness::find_window_by_pid(s.display(), app.pid(), 30.0);
    xharness::wait_until([&] { return panel() != 0; }, 30.0);
    xharness::sleep_s(0.5);
  }
  static std::string exe() { return xharness::program_path("VIEWER_EXE", VIEWER_EXE); }
  Window panel() const {
    const auto c = xharness::viewable_child(server.display(), window);
    return c ? c->window : 0;
  }
  xharness::rect rect() const { return xharness::window_rect(server.display(), window); }
  // Waits for n scene frames (reports covering the scene's part).
  bool frames(int n) {
    const xharness::rect r = rect();
    xharness::damage_reports d(server.name());
    d.watch(window);
    d.take();
    int seen = 0;
    const xharness::rect part{0, 0, r.w, std::max(1, r.h - strip)};
    return xharness::wait_until(
        [&] {
          for (const auto &rep : d.take()) seen += rep.area.contains(part);
          return seen >= n;
        },
        30.0, 0.001);
  }
  xharness::xvfb &server;
  xharness::child_process app;
  Window window = 0;
};

// The panel's drawings: damage reports of its window.
struct drawings {
  drawings(xharness::xvfb &s, Window panel) : reports(s.name()) {
    reports.watch(panel);
    reports.take();
  }
  int take() { return int(reports.take().size()); }
  xharness::damage_reports reports;
};

void drawings_per_change(xharness::xvfb &server) {
  // At start-up: those in the strip, from the screen's reports.
  xharness::damage_reports screen(server.name());
  screen.watch(DefaultRootWindow(screen.display()));
  screen.take();
  viewer v(server);
  v.frames(20);
  const xharness::rect strip_area{left, top + window_size - strip, window_size, strip};
  int at_start = 0;
  for (const auto &r : screen.take()) at_start += strip_area.contains(r.area);
  drawings panel(server, v.panel());
  Display *dpy = server.display();

  const int sizes[][2] = {{600, 500}, {700, 500}, {450, 500}, {400, 500}, {400, 600}, {400, 300}, {400, 450},
                          {400, 200}, {550, 350}, {300, 600}, {640, 240}, {480, 480}, {100, 480}, {100, 300},
                          {80, 200},  {110, 200}, {60, 300},  {110, 250}, {90, 140},  {500, 500}};
  int resized = 0;
  for (const auto &s : sizes) {
    xharness::resize(dpy, v.window, s[0], s[1]);
    xharness::wait_until([&] { const auto r = v.rect(); return r.w == s[0] && r.h == s[1]; }, 10.0);
    v.frames(20);
    const int n = panel.take();
    if (n != 1) std::fprintf(stderr, "cost-bench: %d drawings of the panel for the resize to %dx%d\n", n, s[0], s[1]);
    resized += n;
  }
  const xharness::rect r = v.rect();
  xharness::move_to(dpy, r.x + 300, r.y + r.h - 40);
  v.frames(5);
  panel.take();
  v.frames(200);
  const int at_rest = panel.take();
  int keyed = 0;
  for (KeySym k : {XK_Tab, XK_Right, XK_Left, XK_Up, XK_Down, XK_Tab, XK_Tab, XK_Tab}) {
    xharness::tap_key(dpy, k);
    v.frames(20);
    const int n = panel.take();
    if (n != 1) std::fprintf(stderr, "cost-bench: %d drawings of the panel for a key\n", n);
    keyed += n;
  }
  std::printf("drawings of the panel per change (target 1; at rest 0)\n");
  std::printf("  at start-up                      %6.2f\n", double(at_start));
  std::printf("  per resize, 20 of every kind     %6.2f\n", resized / 20.0);
  std::printf("  per key, 8                       %6.2f\n", keyed / 8.0);
  std::printf("  at rest, per 100 scene frames    %6.2f\n", at_rest / 2.0);
}

void hidden_against_shown(xharness::xvfb &server) {
  viewer v(server);
  Display *dpy = server.display();
  const xharness::rect r = v.rect();
  const int bx = r.x + 32, by = r.y + r.h - strip + 31;
  xharness::drag(dpy, bx, by, bx + 10, by, 10, 1, {XK_Control_L}, 0.01);
  v.frames(20);
  const auto cpu = [&] { return xharness::cpu_seconds(v.app.pid()) + xharness::cpu_seconds(server.pid()); };
  const auto over_5_s = [&] {
    const double before = cpu();
    xharness::sleep_s(5.0);
    return cpu() - before;
  };
  const double shown = over_5_s();
  XUnmapWindow(dpy, v.window);
  XSync(dpy, False);
  const double hidden = over_5_s();
  XMapWindow(dpy, v.window);
  XSync(dpy, False);
  v.frames(20);
  const double again = over_5_s();
  std::printf("processor time of the viewer and its X server over 5 s, ball spinning\n");
  std::printf("  shown %.2f s, unmapped %.2f s, shown again %.2f s\n", shown, hidden, again);
  std::printf("  unmapped / shown                 %6.4f   (target: a few percent)\n", hidden / shown);
}

}  // namespace

int main(int argc, char **argv) {
  int starts = 9;
  bool only_counts = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--counts") == 0) only_counts = true;
    if (std::strcmp(argv[i], "--starts") == 0 && i + 1 < argc) starts = std::atoi(argv[++i]);
  }
  xharness::xvfb server;
  if (only_counts) {
    drawings_per_change(server);
    return 0;
  }
  const std::string floor_exe = xharness::program_path("FLOOR_EXE", FLOOR_EXE);
  std::vector<double> viewer_ms, floor_ms;
  start_up_ms(server, viewer::exe());  // the first start warms the disk cache only
  start_up_ms(server, floor_exe);
  for (int i = 0; i < starts; ++i) {
    // Alternated, each round starting with the other.
    for (int which = 0; which < 2; ++which) {
      const bool viewer_first = i % 2 == 0;
      if ((which == 0) == viewer_first)
        viewer_ms.push_back(start_up_ms(server, viewer::exe()));
      else
        floor_ms.push_back(start_up_ms(server, floor_exe));
    }
  }
  const auto range = [](const std::vector<double> &v) {
    char text[64];
    std::snprintf(text, sizeof text, "[%.1f-%.1f]", *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return std::string(text);
  };
  std::printf("cost-bench: %d cold starts of each, alternated, on a private Xvfb with llvmpipe\n", starts);
  std::printf("start-up: spawn to the first finished picture in every window, ms, median [min-max]\n");
  std::printf("  scene-viewer                     %6.1f %s\n", median(viewer_ms), range(viewer_ms).c_str());
  std::printf("  startup-floor                    %6.1f %s\n", median(floor_ms), range(floor_ms).c_str());
  std::printf("  viewer / floor                   %6.3f   (target <= 1.10)\n", median(viewer_ms) / median(floor_ms));
  drawings_per_change(server);
  hidden_against_shown(server);
  return 0;
}
