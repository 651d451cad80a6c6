// frame-bench: what a frame of the viewer costs, how that cost moves over a
// run, what the control panel adds, how long the viewer takes to show its
// first picture, and whether its memory stays flat while it redraws.
//
// What runs. Every measurement is a fresh child process (this same program
// with --variant; a driver's warm-up is a per-process effect) drawing in a
// 500x500 GLUT window on a private Xvfb, redrawing as fast as it can through
// glutMainLoop with an idle callback that posts a redisplay:
//   viewer   the viewer's frame, on_display() as it is (floor grid as vertex
//            arrays)
//   literal  the same frame with the grid drawn one glVertex3d per vertex
//            (draw_scene(q, draw_floor_grid_per_vertex) + swap): same picture
//   floor    glClear + glutSwapBuffers only: the floor under any frame cost
//   program  the whole viewer: start_viewer() with its panel and the
//            toolkit's idle path, its display callback wrapped to count frames
// The bare variants leave the panel's 80-pixel strip at the bottom empty, so
// the scene covers the same pixels as in the program (a note is printed if
// the program's viewport turns out different). The variants run interleaved,
// each round starting one variant further on, and are repeated (3 rounds by
// default); the report gives medians over the rounds.
//
// How a frame is timed. After every frame's swap the wrapper calls glFinish
// and reads the clock; a frame's cost is the time from the previous frame's
// end to its own. So it includes everything the loop does between frames
// (event handling, idle callback, the panel's drawing in the program), and
// is measured the same way for all variants. It is wall-clock time, what
// sets the frame rate, so other load on a shared machine shows in it. Two
// things damp that: a run's cost over a stretch of seconds is the median of
// its quarter seconds' mean frame times (a burst of other work moves it
// little, a warm-up lasting seconds moves it fully), and each figure is the
// median over the rounds, printed with the rounds' range; the report says
// so when one variant's rounds differ by more than 10%.
//
// How to read the output (stdout; progress goes to stderr):
//   ms per frame    per variant, over the rounds: median [min-max], for
//                   the first 2 s of a run (counted from the end of the first
//                   frame) and once settled (the last 4 s of each run, 8-12 s
//                   by default)
//   per second      mean ms per frame in each second of a run, median over
//                   the rounds: a warm-up shows as early seconds costing more
//                   than late ones
//   ratios          of the medians, beside their targets: the viewer's first
//                   2 s within 1.1x of the settled cost of the cheaper form
//                   of the same picture; the program within 5% of the bare
//                   frame
//   start-up        spawn (and main's entry) to the end of the program
//                   variant's first frame; spawn of the real scene-viewer to
//                   its window showing the scene, seen from outside
//   memory          resident set (statm) of the viewer variant's frame loop
//                   after 2,000 and 20,000 frames, and the growth between
//                   (target: under 1 MiB)
//
// Usage: frame-bench [--quick] [--rounds N] [--seconds S] [--no-memory]
//                    [--variants a,b,...] [--display]
//   --quick      1 round of 6-s runs, memory after 2,000 and 4,000 frames:
//                checks that it all works, in under a minute; its
//                "settled" (2-6 s) is not past the literal form's warm-up
//   --display    use $DISPLAY instead of a private Xvfb
//   --variants   any of viewer, literal, floor, program; a "+tuned" suffix
//                (e.g. literal+tuned) runs that variant with glibc's malloc
//                mmap and trim thresholds raised through GLIBC_TUNABLES, to
//                tell allocation churn in the driver from other warm-up
#include "graphics_libs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/callbacks.h"
#include "app/startup.h"
#include "app/view_state.h"
#include "scene/frame.h"
#include "scene/render_state.h"
#include "viewer_support/literal_grid.h"
#include "xharness.h"

#include <X11/Xlib.h>  // after xharness.h, which declares Display itself

namespace {

constexpr int window_size = 500;
constexpr int panel_strip = 80;  // height the control panel takes
constexpr int slices_per_second = 4;  // frame times are kept per quarter second
constexpr int max_seconds = 60;
constexpr int max_slices = max_seconds * slices_per_second;
// For the +tuned variants: blocks of up to 32 MiB come from the heap, and the
// heap's top is not given back to the system until 256 MiB of it are free.
const char tuned_malloc[] =
    "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456";

double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ------------------------------------------------------------ child side

struct child_run {
  std::string variant;
  double seconds = 12;
  double main_entered = 0;
  double spawned_at = 0;  // the parent's clock just before it spawned us
  long memory_frames[2] = {2000, 20000};
  long rss_kib[2] = {0, 0};
  long frames = 0;
  double first_end = 0, last_end = 0;
  double slice_seconds[max_slices] = {};  // summed frame times
  long slice_frames[max_slices] = {};
};
child_run run;

// Resident set size in KiB, read without allocating.
long resident_kib() {
  char buf[128] = {};
  const int fd = open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return -1;
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return -1;
  long size = 0, resident = 0;
  if (std::sscanf(buf, "%ld %ld", &size, &resident) != 2) return -1;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

[[noreturn]] void report_and_exit() {
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  std::printf("frame-bench-result variant=%s frames=%ld first_frame_from_spawn_ms=%.2f "
              "first_frame_from_main_ms=%.2f viewport=%d,%d,%d,%d rss0_kib=%ld rss1_kib=%ld\n",
              run.variant.c_str(), run.frames, (run.first_end - run.spawned_at) * 1e3,
              (run.first_end - run.main_entered) * 1e3, vp[0], vp[1], vp[2], vp[3], run.rss_kib[0],
              run.rss_kib[1]);
  int slices = max_slices;
  while (slices > 0 && run.slice_frames[slices - 1] == 0) --slices;
  std::printf("frame-bench-slices");
  for (int i = 0; i < slices; ++i)
    std::printf(" %.6f:%ld", run.slice_seconds[i], run.slice_frames[i]);
  std::printf("\n");
  std::fflush(stdout);
  std::_Exit(0);
}

// Called at the end of every frame, after its swap.
void frame_done() {
  glFinish();
  const double t = now_s();
  if (++run.frames == 1) {
    run.first_end = t;
  } else {
    const int slice = int((t - run.first_end) * slices_per_second);
    if (slice < max_slices) {
      run.slice_seconds[slice] += t - run.last_end;
      ++run.slice_frames[slice];
    }
  }
  run.last_end = t;
  if (run.variant == "memory") {
    if (run.frames == run.memory_frames[0]) run.rss_kib[0] = resident_kib();
    if (run.frames == run.memory_frames[1]) {
      run.rss_kib[1] = resident_kib();
      report_and_exit();
    }
  } else if (t - run.first_end >= run.seconds) {
    report_and_exit();
  }
}

void viewer_frame() {
  on_display();
  frame_done();
}

void literal_frame() {
  GLUquadric *quadric = gluNewQuadric();
  draw_scene(quadric, draw_floor_grid_per_vertex);
  glutSwapBuffers();
  if (quadric) gluDeleteQuadric(quadric);
  frame_done();
}

void floor_frame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutSwapBuffers();
  frame_done();
}

// The bare variants' reshape: the scene gets what the panel would leave free.
void bare_reshape(int width, int height) {
  const int h = std::max(0, height - panel_strip);
  glViewport(0, panel_strip, width, h);
  view_aspect = next_view_aspect(view_aspect, width, h);
  glutPostRedisplay();
}

void post_redisplay() { glutPostRedisplay(); }

// A window like the viewer's, without the panel.
void open_bare_window(char *argv0, void (*display)()) {
  int argc = 1;
  char *argv[] = {argv0, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(window_size, window_size);
  glutInitWindowPosition(200, 200);
  scene_window = glutCreateWindow("frame-bench");
  glutDisplayFunc(display);
  glutReshapeFunc(bare_reshape);
  glutIdleFunc(post_redisplay);
  init_render_state();
}

int run_child(int argc, char **argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--variant") run.variant = value;
    else if (flag == "--seconds") run.seconds = std::atof(value.c_str());
    else if (flag == "--spawned-at") run.spawned_at = std::atof(value.c_str());
    else if (flag == "--frames")
      std::sscanf(value.c_str(), "%ld,%ld", &run.memory_frames[0], &run.memory_frames[1]);
  }
  if (run.spawned_at == 0) run.spawned_at = run.main_entered;
  run.seconds = std::min(run.seconds, double(max_seconds - 1));

  if (run.variant == "viewer" || run.variant == "memory") {
    open_bare_window(argv[0], viewer_frame);
  } else if (run.variant == "literal") {
    open_bare_window(argv[0], literal_frame);
  } else if (run.variant == "floor") {
    open_bare_window(argv[0], floor_frame);
  } else if (run.variant == "program") {
    int glut_argc = 1;
    char *glut_argv[] = {argv[0], nullptr};
    start_viewer(&glut_argc, glut_argv);
    glutSetWindow(scene_window);
    glutDisplayFunc(viewer_frame);
  } else {
    std::fprintf(stderr, "frame-bench: unknown variant '%s'\n", run.variant.c_str());
    return 2;
  }
  glutMainLoop();
  return 1;  // not reached: frame_done ends the process
}

// ----------------------------------------------------------- parent side

struct options {
  int rounds = 3;
  double seconds = 12;
  bool memory = true;
  long memory_frames[2] = {2000, 20000};
  bool use_display = false;
  std::vector<std::string> variants = {"viewer", "literal", "floor", "program"};
};

struct run_result {
  std::map<std::string, std::string> fields;
  std::vector<double> slice_seconds;
  std::vector<long> slice_frames;

  double number(const std::string &key) const {
    auto it = fields.find(key);
    return it == fields.end() ? 0.0 : std::atof(it->second.c_str());
  }
  // Mean ms per frame over the frames that ended in seconds [from, to).
  double mean_ms(int from, int to) const {
    double s = 0;
    long n = 0;
    for (int i = from * slices_per_second; i < to * slices_per_second; ++i)
      if (i < int(slice_frames.size())) {
        s += slice_seconds[i];
        n += slice_frames[i];
      }
    return n ? s / double(n) * 1e3 : 0.0;
  }
  // Typical ms per frame in seconds [from, to): the median of the quarter
  // seconds' means, so a burst of other load on the machine moves it little.
  double typical_ms(int from, int to) const;
};

// The system's 1-minute load average: how busy the machine was around a run.
double load_average() {
  double load = -1;
  if (FILE *f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

std::string self_exe() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) throw std::runtime_error("cannot find my own executable");
  return std::string(buf, size_t(n));
}

run_result parse_output(const std::string &out) {
  run_result r;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, word;
    words >> tag;
    if (tag == "frame-bench-result") {
      while (words >> word) {
        const auto eq = word.find('=');
        if (eq != std::string::npos) r.fields[word.substr(0, eq)] = word.substr(eq + 1);
      }
    } else if (tag == "frame-bench-slices") {
      double seconds = 0;
      long frames = 0;
      while (words >> word && std::sscanf(word.c_str(), "%lf:%ld", &seconds, &frames) == 2) {
        r.slice_seconds.push_back(seconds);
        r.slice_frames.push_back(frames);
      }
    }
  }
  return r;
}

// Runs one variant ("literal", "viewer+tuned", ...) in a fresh process.
run_result run_variant(const std::string &display, const std::string &name, double seconds,
                       const long *frames = nullptr) {
  const std::string exe = self_exe();
  const bool tuned = name.size() > 6 && name.compare(name.size() - 6, 6, "+tuned") == 0;
  const std::string variant = tuned ? name.substr(0, name.size() - 6) : name;
  std::vector<std::pair<std::string, std::string>> env;
  if (tuned) env.push_back({"GLIBC_TUNABLES", tuned_malloc});
  char spawned[64];
  std::snprintf(spawned, sizeof spawned, "%.6f", now_s());
  std::vector<std::string> args = {exe, "--variant", variant, "--seconds", std::to_string(seconds),
                                   "--spawned-at", spawned};
  if (frames) {
    args.push_back("--frames");
    args.push_back(std::to_string(frames[0]) + "," + std::to_string(frames[1]));
  }
  xharness::child_process child(exe, args, display, env);
  const auto status = child.wait_exit(seconds + 600);
  const run_result r = parse_output(child.output());
  if (!status || *status != 0 || r.fields.empty())
    throw std::runtime_error("variant " + name + " failed:\n" + child.output());
  return r;
}

// Spawn of the real viewer to its window showing the scene: more than 1000
// pixels above the panel's strip that are neither near black (the clear
// colour, and the window before its first swap) nor near white (so Xvfb's
// black-and-white root pattern never counts).
double viewer_startup_ms(Display *dpy, const std::string &display) {
  const double t0 = now_s();
  xharness::child_process app(VIEWER_EXE, {VIEWER_EXE}, display);
  const Window w = xharness::find_window_by_pid(dpy, app.pid(), 20.0);
  if (!w) throw std::runtime_error("scene-viewer opened no window:\n" + app.output());
  const auto scene_pixel = [](xharness::rgb c) {
    const int lo = std::min({c.r, c.g, c.b}), hi = std::max({c.r, c.g, c.b});
    return hi > 24 && lo < 232;
  };
  const bool shown = xharness::wait_until(
      [&] {
        const xharness::image img = xharness::capture(dpy, w);
        const xharness::rect scene{0, 0, img.width, std::max(0, img.height - panel_strip)};
        return xharness::count_pixels(img, scene_pixel, scene) > 1000;
      },
      20.0, 0.002);
  const double ms = (now_s() - t0) * 1e3;
  if (!shown) throw std::runtime_error("scene-viewer's window stayed blank:\n" + app.output());
  app.send_signal(SIGTERM);
  app.wait_exit(5.0);
  return ms;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double run_result::typical_ms(int from, int to) const {
  std::vector<double> v;
  for (int i = from * slices_per_second; i < to * slices_per_second; ++i)
    if (i < int(slice_frames.size()) && slice_frames[i] > 0)
      v.push_back(slice_seconds[i] / double(slice_frames[i]) * 1e3);
  return median(v);
}

std::string range(const std::vector<double> &v, const char *format) {
  char lo[32], hi[32];
  std::snprintf(lo, sizeof lo, format, *std::min_element(v.begin(), v.end()));
  std::snprintf(hi, sizeof hi, format, *std::max_element(v.begin(), v.end()));
  return std::string("[") + lo + "-" + hi + "]";
}

const char *describe(const std::string &name) {
  static const std::map<std::string, std::string> text = {
      {"viewer", "on_display (grid as vertex arrays)"},
      {"literal", "grid one glVertex3d per vertex"},
      {"floor", "glClear + glutSwapBuffers only"},
      {"program", "start_viewer: panel + toolkit idle"},
  };
  const auto base = name.substr(0, name.find('+'));
  const auto it = text.find(base);
  return it == text.end() ? "" : it->second.c_str();
}

int run_parent(const options &opt) {
  std::optional<xharness::xvfb> server;
  std::string display;
  Display *dpy = nullptr;
  if (opt.use_display) {
    const char *d = std::getenv("DISPLAY");
    if (!d || !*d) throw std::runtime_error("--display given but DISPLAY is not set");
    display = d;
    dpy = XOpenDisplay(d);
    if (!dpy) throw std::runtime_error("cannot open display " + display);
  } else {
    server.emplace();
    display = server->name();
    dpy = server->display();
  }

  const double load_before = load_average();
  const int settle_from = std::max(2, int(opt.seconds) - 4);
  const int settle_to = int(opt.seconds);
  std::map<std::string, std::vector<run_result>> results;
  std::vector<double> viewer_startup;
  for (int round = 0; round < opt.rounds; ++round) {
    // Each round starts one variant further on, so no variant always runs
    // first or right after the same neighbour.
    const size_t n = opt.variants.size();
    for (size_t k = 0; k < n; ++k) {
      const std::string &name = opt.variants[(k + size_t(round)) % n];
      std::fprintf(stderr, "round %d/%d: %-14s", round + 1, opt.rounds, name.c_str());
      const run_result r = run_variant(display, name, opt.seconds);
      std::fprintf(stderr, " %6.3f ms/frame first 2 s, %6.3f settled\n", r.typical_ms(0, 2),
                   r.typical_ms(settle_from, settle_to));
      results[name].push_back(r);
    }
    viewer_startup.push_back(viewer_startup_ms(dpy, display));
    std::fprintf(stderr, "round %d/%d: scene-viewer start-up %.1f ms\n", round + 1, opt.rounds,
                 viewer_startup.back());
  }
  run_result memory;
  if (opt.memory) {
    std::fprintf(stderr, "memory: viewer frame loop, %ld frames...\n", opt.memory_frames[1]);
    memory = run_variant(display, "memory", 0, opt.memory_frames);
  }

  const double load_after = load_average();

  // --- the report
  std::printf("\nframe-bench: %dx%d window on %s, llvmpipe; %d round(s) x %zu variants x %g s, "
              "interleaved, each run a fresh process\n",
              window_size, window_size, opt.use_display ? display.c_str() : "a private xvfb",
              opt.rounds, opt.variants.size(), opt.seconds);
  std::printf("a frame's cost: wall time from the end of the previous frame to the end of this "
              "one (glFinish after each swap)\n");
  std::printf("1-minute load average of the machine: %.2f before, %.2f after (2 cores; the "
              "benchmark itself adds about 1.5)\n\n",
              load_before, load_after);

  // Medians over the rounds per variant: [0] the first 2 s, [1] settled.
  std::map<std::string, double> cost[2];
  double worst_spread = 0;  // of a variant's settled cost between rounds
  std::string worst;
  std::printf("ms per frame: median of rounds [min-max]; a run's figure is the median of its "
              "quarter seconds\n");
  std::printf("  %-14s %-36s %-21s settled (%d-%d s)\n", "variant", "", "first 2 s", settle_from,
              settle_to);
  for (const std::string &name : opt.variants) {
    std::vector<double> v[2];
    for (const run_result &r : results[name]) {
      v[0].push_back(r.typical_ms(0, 2));
      v[1].push_back(r.typical_ms(settle_from, settle_to));
    }
    for (int w = 0; w < 2; ++w) cost[w][name] = median(v[w]);
    const double spread = (*std::max_element(v[1].begin(), v[1].end()) -
                           *std::min_element(v[1].begin(), v[1].end())) / cost[1][name];
    if (cost[1][name] > 0 && spread > worst_spread) {
      worst_spread = spread;
      worst = name;
    }
    std::printf("  %-14s %-36s %6.3f %-14s %6.3f %s\n", name.c_str(), describe(name), cost[0][name],
                range(v[0], "%.2f").c_str(), cost[1][name], range(v[1], "%.2f").c_str());
  }
  if (worst_spread > 0.10)
    std::printf("  note: %s's settled cost differed by %.0f%% between rounds: the machine was\n"
                "  busy; the per-run figures on stderr show when, or run again\n",
                worst.c_str(), worst_spread * 100);

  std::printf("\nmean ms per frame in each second of a run (median of rounds)\n  %-14s",
              "second");
  for (int i = 0; i < settle_to; ++i) std::printf(" %5d", i + 1);
  std::printf("\n");
  for (const std::string &name : opt.variants) {
    std::printf("  %-14s", name.c_str());
    for (int i = 0; i < settle_to; ++i) {
      std::vector<double> v;
      for (const run_result &r : results[name]) v.push_back(r.mean_ms(i, i + 1));
      std::printf(" %5.2f", median(v));
    }
    std::printf("\n");
  }

  // The cost of a in window aw over that of b in window bw, with its verdict
  // when there is a limit.
  const auto has = [&](const std::string &name) {
    return cost[1].count(name) && cost[1][name] > 0;
  };
  std::printf("\nratios of the medians above%27smeasured   target\n", "");
  const auto ratio = [&](const std::string &what, const std::string &a, int aw,
                         const std::string &b, int bw, const char *target, double limit) {
    const double r = cost[aw][a] / cost[bw][b];
    std::printf("  %-52s %7.3f    %-8s %s\n", what.c_str(), r, target,
                limit > 0 ? (r <= limit ? "ok" : "OVER") : "");
  };
  if (has("viewer")) {
    ratio("viewer first 2 s / viewer settled", "viewer", 0, "viewer", 1, "<= 1.10", 1.10);
    if (has("literal")) {
      cost[1]["cheaper"] = std::min(cost[1]["viewer"], cost[1]["literal"]);
      ratio("viewer first 2 s / literal settled", "viewer", 0, "literal", 1, "<= 1.10", 1.10);
      ratio("viewer first 2 s / cheaper of the two settled", "viewer", 0, "cheaper", 1, "<= 1.10",
            1.10);
      ratio("viewer settled / literal settled", "viewer", 1, "literal", 1, "", 0);
    }
  }
  if (has("literal"))
    ratio("literal first 2 s / literal settled (warm-up)", "literal", 0, "literal", 1, "", 0);
  if (has("viewer") && has("program")) {
    ratio("program / viewer, first 2 s", "program", 0, "viewer", 0, "<= 1.05", 1.05);
    ratio("program / viewer, settled", "program", 1, "viewer", 1, "<= 1.05", 1.05);
  }
  if (has("viewer") && has("floor"))
    ratio("floor / viewer, settled (for scale)", "floor", 1, "viewer", 1, "", 0);
  for (const std::string &name : opt.variants) {
    const auto plus = name.find('+');
    if (plus == std::string::npos || !has(name)) continue;
    const std::string base = name.substr(0, plus);
    ratio(name + " first 2 s / settled", name, 0, name, 1, "", 0);
    if (has(base)) {
      ratio(name + " / " + base + ", first 2 s", name, 0, base, 0, "", 0);
      ratio(name + " / " + base + ", settled", name, 1, base, 1, "", 0);
    }
  }

  std::printf("\nstart-up to the first frame: median of rounds [min-max]\n");
  if (results.count("program")) {
    std::vector<double> spawn, entry;
    for (const run_result &r : results["program"]) {
      spawn.push_back(r.number("first_frame_from_spawn_ms"));
      entry.push_back(r.number("first_frame_from_main_ms"));
    }
    std::printf("  %-50s %7.1f ms %s\n", "program: spawn to end of first on_display", median(spawn),
                range(spawn, "%.1f").c_str());
    std::printf("  %-50s %7.1f ms %s\n", "program: main's entry to end of first on_display",
                median(entry), range(entry, "%.1f").c_str());
    const std::string vp = results["program"].front().fields["viewport"];
    if (results.count("viewer") && results["viewer"].front().fields["viewport"] != vp)
      std::printf("  note: the program's scene viewport %s differs from the bare variants' %s\n",
                  vp.c_str(), results["viewer"].front().fields["viewport"].c_str());
  }
  std::printf("  %-50s %7.1f ms %s\n", "scene-viewer: spawn to scene on screen (outside)",
              median(viewer_startup), range(viewer_startup, "%.1f").c_str());

  if (opt.memory) {
    const double a = memory.number("rss0_kib"), b = memory.number("rss1_kib");
    std::printf("\nmemory: resident set of the viewer's frame loop (viewer variant)\n");
    std::printf("  after %6ld frames  %9.0f KiB\n", opt.memory_frames[0], a);
    std::printf("  after %6ld frames  %9.0f KiB\n", opt.memory_frames[1], b);
    std::printf("  growth              %9.0f KiB   target < 1024 KiB  %s\n", b - a,
                b - a < 1024 ? "ok" : "OVER");
  }
  if (opt.use_display) XCloseDisplay(dpy);
  return 0;
}

std::vector<std::string> split(const std::string &s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  run.main_entered = now_s();
  if (argc > 2 && std::strcmp(argv[1], "--variant") == 0) return run_child(argc, argv);

  options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--quick") {
      opt.rounds = 1;
      opt.seconds = 6;
      opt.memory_frames[1] = 4000;
    } else if (a == "--rounds" && has_value) {
      opt.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--seconds" && has_value) {
      opt.seconds = std::clamp(std::atof(argv[++i]), 3.0, double(max_seconds - 1));
    } else if (a == "--variants" && has_value) {
      opt.variants = split(argv[++i]);
    } else if (a == "--no-memory") {
      opt.memory = false;
    } else if (a == "--display") {
      opt.use_display = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--quick] [--rounds N] [--seconds S] [--no-memory] "
                   "[--variants viewer,literal,floor,program[,NAME+tuned]] [--display]\n",
                   argv[0]);
      return 2;
    }
  }
  try {
    return run_parent(opt);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "frame-bench: %s\n", e.what());
    return 1;
  }
}
