// A hidden viewer costs almost nothing and its spin goes on: with a flicked
// ball spinning, the processor time of the viewer and its X server over 5 s
// with the window hidden (unmapped, or iconified by a real window manager)
// is held against the same over 5 s shown, in the same run; the ball turns
// on meanwhile, by no more than it turned shown; shown again, the panel is
// docked, the ball turns by its step at every pass and the passes come as
// often as before.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "viewer_support/ball_model.h"
#include "viewer_support/panel_geometry.h"
#include "viewer_support/spin_meter.h"
#include "viewer_support/viewer_session.h"

namespace {

using panel_geometry::ball_x;
using panel_geometry::ball_y;

// openbox on the viewer's server, managing its windows from start-up on,
// until the test ends. Made once it is ready: a window mapped while it is
// still starting may be left unmapped for good (seen under load), and
// GLUT's glutCreateWindow waits for the map.
class window_manager {
 public:
  window_manager() : wm_("/usr/bin/openbox", {"openbox", "--sm-disable"}, viewer_server().name()) {
    Display *dpy = viewer_server().display();
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    xharness::patience p(wm_.pid(), {viewer_server().pid()});
    const bool ready = xharness::wait_until(
        [&] {
          Atom type = 0;
          int format = 0;
          unsigned long n = 0, left = 0;
          unsigned char *data = nullptr;
          const bool set = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &n, &left, &data) == Success &&
                           n == 1;
          if (data) XFree(data);
          return set;
        },
        p);
    if (!ready) throw std::runtime_error("openbox did not start: " + p.why() + "; it is " + wm_.describe());
    // Its mark is set a moment before it takes the windows mapped: it is
    // ready once it has put a window of the test's in a frame. A window
    // mapped in that moment stays unmanaged; it is mapped again.
    const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    bool managing = false;
    for (int tries = 0; tries < 20 && !managing; ++tries) {
      XUnmapWindow(dpy, probe);
      XMapWindow(dpy, probe);
      XSync(dpy, False);
      managing = xharness::wait_until([&] { return parent_of(dpy, probe) != DefaultRootWindow(dpy); }, 1.0, 0.01);
    }
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    if (!managing) {
      wm_.send_signal(SIGTERM);
      wm_.wait_exit(10.0);
      XDeleteProperty(dpy, DefaultRootWindow(dpy), check);
      XSync(dpy, False);
      throw std::runtime_error("openbox manages no window mapped in 20 tries; it is " + wm_.describe());
    }
  }
  // Ended as a session ends it (SIGTERM), it takes its marks off the root
  // window; killed, it would leave a mark naming a window gone, which
  // freeglut reads at start-up and ends on, so the mark goes here too.
  ~window_manager() {
    wm_.send_signal(SIGTERM);
    wm_.wait_exit(10.0);
    Display *dpy = viewer_server().display();
    XDeleteProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(dpy, False);
  }
  window_manager(const window_manager &) = delete;
  window_manager &operator=(const window_manager &) = delete;

  // Once it manages `w`: has put it in a frame of its own.
  bool manages(Display *dpy, Window w) {
    xharness::patience p(wm_.pid(), {viewer_server().pid()});
    return xharness::wait_until([&] { return parent_of(dpy, w) != DefaultRootWindow(dpy); }, p);
  }
  pid_t pid() const { return wm_.pid(); }

 private:
  static Window parent_of(Display *dpy, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    return parent;
  }
  xharness::child_process wm_;
};

enum class hiding { unmap, iconify };

struct hide_case {
  const char *name;
  bool window_manager;
  hiding how;
};

void PrintTo(const hide_case &c, std::ostream *os) { *os << c.name; }

int map_state(Display *dpy, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(dpy, w, &a) ? a.map_state : IsUnmapped;
}

// The ball's turn about `axis`, read every few milliseconds over `seconds`
// (each read a small part of a turn, so they add up unwrapped), and the
// processor time the viewer and its X server used meanwhile.
struct span {
  double cpu_s = 0;
  double angle = 0;
};

double cpu_of(viewer_session &v) {
  return xharness::cpu_seconds(v.process().pid()) + xharness::cpu_seconds(viewer_server().pid());
}

span watch_for(viewer_session &v, double seconds, glm::dvec3 axis) {
  const auto read = [&] { return spin_meter::as_dmat3(spin_meter::read_rotation(v)); };
  span out;
  const double cpu_before = cpu_of(v);
  glm::dmat3 last = read();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    xharness::sleep_s(0.005);
    const glm::dmat3 now = read();
    out.angle += spin_meter::angle_about(now * glm::transpose(last), axis);
    last = now;
  }
  out.cpu_s = cpu_of(v) - cpu_before;
  return out;
}

const glm::dvec3 vertical(0, 1, 0);

// A flick to the right with Ctrl held: the ball keeps turning about the
// vertical axis by its last motion's step, one step a pass. Returns the
// step, or 0 (with the failure said) where the spin did not start so.
double flick(viewer_session &v) {
  damage_counter scene = v.scene_frames();
  xharness::drag(v.dpy(), v.panel_root_x(ball_x), v.panel_root_y(ball_y), v.panel_root_x(ball_x + 10),
                 v.panel_root_y(ball_y), 10, 1, {XK_Control_L}, 0.01);
  const glm::dmat4 at_release = ball_model::turn_for_drag(10, 0);
  const double step = spin_meter::angle_about(
      glm::dmat3(at_release * glm::inverse(ball_model::turn_for_drag(9, 0))), vertical);
  const spin_meter::run started = spin_meter::follow(v, scene, at_release, vertical, step, 50, 60.0);
  const std::string fault = spin_meter::spin_fault(started, 50);
  EXPECT_EQ(fault, "") << started.summary();
  return fault.empty() ? step : 0;
}

class HiddenViewer : public ::testing::TestWithParam<hide_case> {};

TEST_P(HiddenViewer, CostsAlmostNothingAndSpinsOnAsBeforeWhenShownAgain) {
  const hide_case &c = GetParam();
  std::unique_ptr<window_manager> wm;
  if (c.window_manager) wm = std::make_unique<window_manager>();
  viewer_session v;
  Display *dpy = v.dpy();
  const Window window = v.window();
  if (wm) {
    ASSERT_TRUE(wm->manages(dpy, window)) << "openbox does not manage the viewer's window";
  }

  const double step = flick(v);
  ASSERT_GT(step, 0);

  const span shown = watch_for(v, 5.0, vertical);

  if (c.how == hiding::iconify)
    XIconifyWindow(dpy, window, DefaultScreen(dpy));
  else
    XUnmapWindow(dpy, window);
  XSync(dpy, False);
  xharness::patience hiding_it = v.patience();
  ASSERT_TRUE(xharness::wait_until([&] { return map_state(dpy, window) == IsUnmapped; }, hiding_it))
      << "the window was not hidden";
  const span hidden = watch_for(v, 5.0, vertical);

  XMapWindow(dpy, window);
  XSync(dpy, False);
  xharness::patience showing = v.patience();
  ASSERT_TRUE(xharness::wait_until([&] { return map_state(dpy, window) == IsViewable && v.docked(); },
                                   showing))
      << "shown again, the window is " << to_string(v.rect()) << " and the panel "
      << to_string(v.panel_rect());
  // A window manager may keep the window covered a moment after mapping it,
  // and a covered viewer's passes are not held back: its ball races, too
  // fast to follow by reads. It is watched once its frames show again.
  damage_counter drawn_again = v.scene_frames();
  ASSERT_GE(drawn_again.count_until(10, 30.0), 10) << "shown again, the scene is not drawn";
  const span again = watch_for(v, 5.0, vertical);

  const double cpu_ratio = hidden.cpu_s / shown.cpu_s;
  std::printf("processor s over 5 s, viewer and X server: shown %.3f, hidden %.3f (%.4f), shown again %.3f\n"
              "turned: shown %.1f rad, hidden %.1f, shown again %.1f (a step: %.4f rad)\n",
              shown.cpu_s, hidden.cpu_s, cpu_ratio, again.cpu_s, shown.angle, hidden.angle, again.angle,
              step);
  EXPECT_LT(cpu_ratio, 0.05) << "hidden, the viewer and its X server used " << hidden.cpu_s
                             << " processor s, shown " << shown.cpu_s;
  EXPECT_GT(hidden.angle, step / 2) << "the spin stopped while hidden";
  EXPECT_LE(hidden.angle, shown.angle * 1.1 + step)
      << "hidden, the ball turned more than shown: its passes came more often";
  EXPECT_GT(again.angle, shown.angle * 0.5) << "shown again, the passes come less often than before";

  // Shown again: docked, and one step a pass.
  EXPECT_TRUE(v.docked()) << "window " << to_string(v.rect()) << ", panel " << to_string(v.panel_rect());
  damage_counter frames = v.scene_frames();
  const std::vector<float> now = spin_meter::read_rotation(v);
  const spin_meter::run after = spin_meter::follow(v, frames, spin_meter::as_dmat4(now), vertical, step, 100, 60.0);
  EXPECT_EQ(spin_meter::spin_fault(after, 100), "") << after.summary();
}

// A window wholly covered by another is not hidden: its passes are not held
// back, and the viewer works as hard as shown (freeglut draws nothing for
// it, so its passes come as often or more; its ball races too fast to
// follow by reads, so its processor time tells).
TEST(CoveredViewer, SpinsOnAsShown) {
  viewer_session v;
  Display *dpy = v.dpy();
  const double step = flick(v);
  ASSERT_GT(step, 0);
  const double viewer_at_start = xharness::cpu_seconds(v.process().pid());
  watch_for(v, 5.0, vertical);
  const double viewer_shown = xharness::cpu_seconds(v.process().pid()) - viewer_at_start;

  // A window over the whole screen, above the viewer's.
  const int screen = DefaultScreen(dpy);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = BlackPixel(dpy, screen);
  const Window cover = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, DisplayWidth(dpy, screen),
                                     DisplayHeight(dpy, screen), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(dpy, cover);
  XSync(dpy, False);
  xharness::patience covering = v.patience();
  ASSERT_TRUE(xharness::wait_until([&] { return map_state(dpy, cover) == IsViewable; }, covering));
  const double viewer_before = xharness::cpu_seconds(v.process().pid());
  watch_for(v, 5.0, vertical);
  const double viewer_covered = xharness::cpu_seconds(v.process().pid()) - viewer_before;
  XDestroyWindow(dpy, cover);
  XSync(dpy, False);

  // Its X server draws nothing for it covered, and shown it may draw with
  // more threads than the one that runs its passes: the viewer's own time
  // tells, against a held-back viewer's hundredth of it.
  std::printf("the viewer's processor s over 5 s: shown %.3f, covered %.3f\n", viewer_shown, viewer_covered);
  EXPECT_GT(viewer_covered, viewer_shown * 0.2) << "covered, the viewer's passes were held back";
}

INSTANTIATE_TEST_SUITE_P(Cases, HiddenViewer,
                         ::testing::Values(hide_case{"unmapped", false, hiding::unmap},
                                           hide_case{"unmapped_under_openbox", true, hiding::unmap},
                                           hide_case{"iconified_by_openbox", true, hiding::iconify}),
                         [](const ::testing::TestParamInfo<hide_case> &i) { return std::string(i.param.name); });

}  // namespace
