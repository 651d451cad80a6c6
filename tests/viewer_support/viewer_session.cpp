// The viewer under test, its server and its reference pictures.
#include "viewer_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "scene_model.h"

// Runs the viewer as a child process on a private X server, resizes it, waits on its frames and
// takes pictures, which can be compared with scenes rendered by a separate program on a second
// server. A session keeps one frame watch, since_, begun at start-up and again at each resize, and
// picture() without arguments asks for drawing after it. Waits take a patience tied to the
// viewer's process and its server's, so they go by progress; when one gives up, the constructor
// and resize() throw with the reason, while wait_frames() returns false.
std::string viewer_exe() { return xharness::program_path("VIEWER_EXE", VIEWER_EXE); }

xharness::xvfb &viewer_server() {
  static xharness::xvfb server;
  return server;
}

// With a panel 80 high, a window 430 high gives 350 rows; one 40 high would give -40, which is
// raised to 1.
xharness::rect scene_part(int width, int height) {
  return {0, 0, width, std::max(1, height - scene_model::panel_height)};
}

namespace {

// Kept apart from viewer_server(), whose process every viewer's patience watches: drawing a
// reference there would look like work done for the viewer.
xharness::xvfb &reference_server() {
  static xharness::xvfb server;
  return server;
}

// Whenever a check fails, the programs the test has lost (ended by
// themselves, or their files replaced under them) are named with what
// became of them, once each, whatever the check was: a window, a picture
// or a value that is not there may have gone with its program.
class lost_process_report : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult &result) override {
    if (!result.failed()) return;
    // reported_ lasts as long as the listener, so a pid named at one failure is not named again at
    // a later one, even in another test.
    for (const xharness::lost_process &l : xharness::lost_processes())
      if (reported_.insert(l.pid).second) std::printf("%s\n", l.what.c_str());
    std::fflush(stdout);
  }
  std::set<pid_t> reported_;
};

// The bool exists only so that its initialiser runs, which adds the listener without any call from
// a test. GoogleTest owns the listener once appended, so it must not be deleted here.
const bool lost_process_report_added = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new lost_process_report);
  return true;
}();

// Nine significant digits are enough to give back the same float when read: 0.1f becomes
// 0.100000001.
std::string exact(float f) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(f));
  return text;
}

}  // namespace

// since_ is declared before app_, so the server is up and the watch running before the viewer
// starts. With the two members swapped, its first frames could pass unnoticed.
viewer_session::viewer_session(const std::string &argv0, const std::vector<std::string> &args)
    : since_(viewer_server().display()),
      app_(viewer_exe(),
           [&] {
             // argv0 changes only the name the program is told; the file that runs is viewer_exe()
             // either way.
             std::vector<std::string> argv{argv0.empty() ? viewer_exe() : argv0};
             argv.insert(argv.end(), args.begin(), args.end());
             return argv;
           }(),
           viewer_server().name()) {
  xharness::patience opening = patience();
  window_ = xharness::find_window_by_pid(dpy(), app_.pid(), opening);
  if (!window_) throw std::runtime_error("the viewer opened no window: " + stuck(opening));
  xharness::patience docking = patience();
  try {
    // Thrown inside the try, so the handler below adds what became of the viewer; that is why
    // stuck() is not called here.
    if (!xharness::wait_until([&] { return docked(); }, docking))
      throw std::runtime_error("the viewer's panel is not docked: window " + to_string(rect()) +
                               ", panel " + to_string(panel_rect()));
    // The picture is dropped: the call is made for its wait until everything is drawn and still.
    picture();
  } catch (const std::exception &e) {
    // Its window gone, or never drawn: what became of the viewer tells why.
    throw std::runtime_error(std::string(e.what()) + ": " + stuck(docking));
  }
}

std::optional<int> viewer_session::wait_exit() {
  xharness::patience p = patience();
  return app_.wait_exit(p);
}

xharness::patience viewer_session::patience() const {
  return xharness::patience(app_.pid(), {viewer_server().pid()});
}

std::string viewer_session::stuck(const xharness::patience &p) {
  return p.why() + "; the viewer is " + app_.describe() + "\n" + stuck_advice("viewer");
}

std::string stuck_advice(const std::string &program) {
  // With an error code, a link that cannot be read gives an empty path instead of an exception
  // that would hide the failure being explained.
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      info ? std::string(" --gtest_filter='") + info->test_suite_name() + "." + info->name() + "'" : "";
  return "The wait lasts for as long as the " + program +
         " is using the processor or its X server is working for it (not its answers to the test's own "
         "looks), however busy the machine is, up to 45 s of the clock: a slow machine does not end it, "
         "a stuck program does. To see it again on its own, run " +
         self + filter + "; if it fails there too, the " + program +
         "'s output above shows how far it got.";
}

xharness::rect viewer_session::rect() const { return xharness::window_rect(dpy(), window_); }

// In a 460x430 window, a panel 80 high must lie at x 0, y 350 and be 460 wide or more. Without a
// viewable child the answer is false.
bool viewer_session::docked() const {
  const xharness::rect r = rect(), p = panel_rect();
  return panel() != 0 && p.x == 0 && p.y == r.h - p.h && p.w >= r.w && p.h == scene_model::panel_height;
}

Window viewer_session::panel() const {
  const std::optional<xharness::child_window> c = xharness::viewable_child(dpy(), window_);
  return c ? c->window : 0;
}

xharness::rect viewer_session::panel_rect() const {
  const std::optional<xharness::child_window> c = xharness::viewable_child(dpy(), window_);
  return c ? c->area : xharness::rect{};
}

// Adds up three offsets, looked up at each call: with the window at x 740 and the panel at 0 in
// it, panel x 30 is root x 770.
int viewer_session::panel_root_x(int x) const { return rect().x + panel_rect().x + x; }
int viewer_session::panel_root_y(int y) const { return rect().y + panel_rect().y + y; }

xharness::image viewer_session::picture() const { return picture(since_); }

xharness::image viewer_session::picture(xharness::frame_watch &since) const {
  xharness::patience p = patience();
  return xharness::capture_settled(dpy(), window_, since, {}, p);
}

// Uses a fresh watch, not since_, so that a frame drawn before the call cannot pass for the new
// one.
xharness::image viewer_session::scene_area() const {
  const xharness::rect r = rect();
  const int h = std::max(0, r.h - scene_model::panel_height);
  xharness::frame_watch now = watch();
  xharness::patience p = patience();
  return xharness::capture_settled(dpy(), window_, now, xharness::rect{0, 0, r.w, h}, p);
}

damage_counter viewer_session::scene_frames() const {
  const xharness::rect r = rect();
  return damage_counter(viewer_server().name(), window_, scene_part(r.w, r.h));
}

bool viewer_session::wait_frames(int frames) const {
  const xharness::rect r = rect();
  const xharness::rect scene = scene_part(r.w, r.h);
  xharness::patience p = patience();
  // Each turn starts a new watch, so one drawing is not counted twice. The first may be a frame
  // already under way at the call, hence the default of two. The patience is shared by all the
  // turns.
  for (int i = 0; i < frames; ++i) {
    xharness::frame_watch next = watch();
    if (!xharness::wait_until([&] { return next.drawn(window_, scene); }, p, 0.005)) return false;
  }
  return true;
}

void viewer_session::resize(int width, int height) {
  // Must come before the resize request: later, the redraw could be missed; left as it was,
  // drawing at the old size would satisfy picture() below.
  since_ = watch();
  xharness::resize(dpy(), window_, width, height);
  xharness::patience p = patience();
  const bool settled = xharness::wait_until(
      [&] {
        // The window can have its new size before the panel has moved, so both are checked.
        const xharness::rect r = rect();
        return r.w == width && r.h == height && docked();
      },
      p);
  if (!settled)
    throw std::runtime_error("after a resize to " + std::to_string(width) + "x" +
                             std::to_string(height) + " the window is " + to_string(rect()) +
                             " and the panel " + to_string(panel_rect()) + ": " + stuck(p));
  picture();
}

xharness::image reference_scene(int width, int height, float zoom,
                                const std::vector<float> &rotation) {
  // The pid keeps test programs running at the same time apart, the count the calls within one.
  static int count = 0;
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("scene-reference-" + std::to_string(getpid()) + "-" +
                            std::to_string(count++) + ".png"))
                              .string();
  const std::string exe = xharness::program_path("REFERENCE_EXE", REFERENCE_EXE);
  std::vector<std::string> argv{exe, std::to_string(width), std::to_string(height),
                                exact(zoom), out};
  for (float f : rotation) argv.push_back(exact(f));
  xharness::child_process ref(exe, argv, reference_server().name());
  xharness::patience drawing(ref.pid(), {reference_server().pid()});
  const auto status = ref.wait_exit(drawing);
  // No status means that the wait gave up on a stuck program; a status other than 0, below, that
  // it ended by itself with an error.
  if (!status)
    throw std::runtime_error("scene-reference got nowhere: " + drawing.why() + "; it is " + ref.describe() +
                             "\n" + stuck_advice("scene-reference"));
  if (*status != 0) throw std::runtime_error("scene-reference failed: " + ref.describe());
  xharness::image img;
  try {
    img = xharness::read_png(out);
  } catch (...) {
    // The temporary picture is removed even when it cannot be read, and the error passed on.
    unlink(out.c_str());
    throw;
  }
  unlink(out.c_str());
  // The program is given the full height, and the panel's strip is cut off here: 460x430 comes
  // back as 460x350.
  const int h = std::max(0, height - scene_model::panel_height);
  return xharness::crop(img, {0, 0, width, h});
}

bool same_picture(const xharness::image &seen, const xharness::image &expected,
                  const std::string &name, int max_pixels) {
  if (xharness::images_match(seen, expected, max_pixels, 2)) return true;
  xharness::save_on_failure(seen, name + "-seen");
  xharness::save_on_failure(expected, name + "-expected");
  return false;
}

std::string current_test_name() {
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  // Parameterised tests have slashes in their names, which a file path would take for directories:
  // "Sizes/Panel.Docks/0" becomes "Sizes_Panel.Docks_0".
  for (char &c : name)
    if (c == '/') c = '_';
  return name;
}
