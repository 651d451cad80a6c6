// The viewer against the window system and its command line: no display, a
// bad display, the window closed by a window manager, odd arguments and odd
// program paths. None of them may crash it or hang it.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>

#include "viewer_support/viewer_session.h"

namespace {

int lines(const std::string &text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  return trimmed.empty() ? 0 : 1 + int(std::count(trimmed.begin(), trimmed.end(), '\n'));
}

struct display_case {
  const char *name;
  std::optional<std::string> display;
  std::vector<std::string> args;
};

class NoDisplay : public ::testing::TestWithParam<display_case> {};

TEST_P(NoDisplay, FailsAtOnceWithOneClearLineAndANonZeroStatus) {
  const display_case c = GetParam();
  std::vector<std::string> argv{viewer_exe()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  xharness::child_process app(viewer_exe(), argv, c.display);
  xharness::patience ending(app.pid());
  const auto status = app.wait_exit(ending);
  ASSERT_TRUE(status.has_value()) << "still running without a display: " << ending.why() << "; "
                                  << app.describe() << "\n" << stuck_advice("viewer");
  EXPECT_NE(*status, 0);
  EXPECT_LT(*status, 128) << app.describe();
  EXPECT_EQ(lines(app.output()), 1) << app.output();
  EXPECT_NE(app.output().find("display"), std::string::npos) << app.output();
  std::printf("%s: status %d: %s", c.name, *status, app.output().c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    ::testing::Values(display_case{"unset", std::nullopt, {}},
                      display_case{"empty", std::string(), {}},
                      display_case{"nobody_there", std::string(":987"), {}},
                      display_case{"bad_option", std::string(":987"), {"-display", ":986"}},
                      display_case{"garbage", std::string("not a display"), {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WindowManager, ClosingTheWindowEndsTheProgramWithStatusZero) {
  viewer_session viewer;
  xharness::send_wm_delete(viewer.dpy(), viewer.window());
  xharness::patience ending = viewer.patience();
  const auto status = viewer.process().wait_exit(ending);
  ASSERT_TRUE(status.has_value()) << "still running after WM_DELETE_WINDOW: " << viewer.stuck(ending);
  EXPECT_EQ(*status, 0) << viewer.process().output();
}

// Whatever GLUT makes of these, the viewer either runs (and still ends on
// Esc) or stops with a message and a plain non-zero status: never a signal.
TEST(CommandLine, OddArgumentsNeverCrashIt) {
  const std::vector<std::vector<std::string>> cases = {
      {"--unknown", "-x", "value"},
      {"-geometry", "garbage"},
      {"-geometry", "99999x99999+-5+-5"},
      {"-geometry"},
      {"-display"},
      {"-gldebug", "-direct", "-sync"},
      {""},
      {"-"},
      {std::string(5000, 'a')},
      {"-geometry", "300x300+10+10", "trailing"},
  };
  int ran = 0, refused = 0;
  for (const auto &args : cases) {
    std::vector<std::string> argv{viewer_exe()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string what = "arguments";
    for (const std::string &a : args) what += " '" + a.substr(0, 40) + (a.size() > 40 ? "...'" : "'");
    Display *dpy = viewer_server().display();
    xharness::frame_watch drawn(dpy);
    xharness::child_process app(viewer_exe(), argv, viewer_server().name());
    // Either a window shows up or the program ends, whichever comes first,
    // for as long as it is getting on.
    xharness::patience opening(app.pid(), {viewer_server().pid()});
    const Window w = xharness::find_window_by_pid(dpy, app.pid(), opening);
    if (!w) {
      const auto status = app.wait_exit(0.5);
      ASSERT_TRUE(status.has_value()) << what << ": no window and no exit: " << opening.why()
                                      << "; the viewer is " << app.describe() << "\n"
                                      << stuck_advice("viewer");
      EXPECT_GT(*status, 0) << what;
      EXPECT_LT(*status, 128) << what << ": " << app.describe();
      EXPECT_FALSE(app.output().empty()) << what << ": stopped without a word";
      ++refused;
      continue;
    }
    // A window found is not yet one that takes keys: Esc goes once it has
    // been drawn, so that the program is in its main loop.
    xharness::patience drawing(app.pid(), {viewer_server().pid()});
    ASSERT_TRUE(xharness::wait_until([&] { return drawn.drawn(w); }, drawing, 0.005))
        << what << ": the window was never drawn: " << drawing.why() << "\n" << stuck_advice("viewer");
    const xharness::rect r = xharness::window_rect(dpy, w);
    xharness::move_to(dpy, r.x + r.w / 2, r.y + 5);
    xharness::tap_key(dpy, XK_Escape);
    xharness::patience ending(app.pid(), {viewer_server().pid()});
    const auto status = app.wait_exit(ending);
    ASSERT_TRUE(status.has_value()) << what << ": Esc did not end it: " << ending.why() << "; "
                                    << app.describe() << "\n" << stuck_advice("viewer");
    EXPECT_EQ(*status, 0) << what << ": " << app.describe();
    ++ran;
  }
  std::printf("command lines tried: %zu, ran: %d, refused by GLUT: %d\n", cases.size(), ran, refused);
}

TEST(CommandLine, LongAndNonAsciiProgramPathsBecomeTheTitleAsTheyStand) {
  const std::string long_path = "/opt/" + std::string(3000, 'v') + "/scene-viewer";
  const std::string utf8_path = "/home/usu\xc3\xa1rio/visualiza\xc3\xa7\xc3\xa3o/\xe5\x9c\xba\xe6\x99\xaf";
  const std::string latin1_path = "/tmp/caf\xe9/viewer";  // not valid UTF-8
  for (const std::string &path : {long_path, utf8_path, latin1_path}) {
    viewer_session viewer(path);
    EXPECT_EQ(xharness::window_title(viewer.dpy(), viewer.window()), path);
  }
}

}  // namespace
