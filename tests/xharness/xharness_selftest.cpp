// Self-test of the harness: drives the fixture window on a private Xvfb
// through every part the real tests lean on, and checks the image helpers
// on pictures made here.
#include "xharness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include <X11/Xlib.h>  // after the others: its None and Bool macros break GoogleTest

using namespace xharness;

namespace {

const rgb background{51, 102, 153};
const rgb rectangle{255, 204, 0};
const rgb strip{0, 153, 51};

// One X server for a suite's tests, and the program a test has started on it.
class OnItsServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new xvfb(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    Display *dpy() const { return server->display(); }

    // Starts `exe` and returns its window, 0 if none appeared while it was
    // getting on (`why` then says what it did instead).
    Window launch(const std::string &exe, const std::vector<std::string> &argv)
    {
        proc = std::make_unique<child_process>(exe, argv, server->name());
        patience opening(proc->pid(), {server->pid()});
        const Window w = find_window_by_pid(dpy(), proc->pid(), opening);
        why = opening.why() + "; " + proc->describe();
        return w;
    }

    // The program's exit status once it has ended, for as long as it is
    // getting on.
    std::optional<int> ended()
    {
        patience ending(proc->pid(), {server->pid()});
        return proc->wait_exit(ending);
    }

    static xvfb *server;
    std::unique_ptr<child_process> proc;
    std::string why;  // what became of the last launch
};

xvfb *OnItsServer::server = nullptr;

class FixtureWindow : public OnItsServer {
protected:
    // Starts the fixture and returns its window, 0 if none appeared.
    Window start(const std::string &argv0 = "xharness-fixture")
    {
        watch = std::make_unique<frame_watch>(dpy());
        return launch(XHARNESS_FIXTURE, {argv0});
    }

    bool output_has(const std::string &text, double timeout_s = 10)
    {
        return wait_until([&] { return proc->output().find(text) != std::string::npos; }, timeout_s);
    }

    std::unique_ptr<frame_watch> watch;  // made before the fixture starts
};

TEST_F(FixtureWindow, IsFoundInspectedCapturedAndClosedByEscape)
{
    const std::string title = "xharness fixture \xE2\x9C\x93 \xC3\xBC";  // non-ASCII on purpose
    Window w = start(title);
    ASSERT_NE(w, 0u) << why;

    EXPECT_EQ(window_pid(dpy(), w), proc->pid());
    EXPECT_EQ(window_title(dpy(), w), title);
    EXPECT_EQ(to_string(window_rect(dpy(), w)), "200x150+50+60");
    // The top-level window is mapped before the program has made its
    // subwindow or drawn anything: wait for what the checks need.
    std::vector<child_window> children;
    EXPECT_TRUE(wait_until(
        [&] {
            children = child_windows(dpy(), w);
            return children.size() == 1 && children[0].viewable &&
                   count_pixels(capture(dpy(), w), near_colour(strip, 8)) > 0;
        },
        10));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(to_string(children[0].area), "200x40+0+110");
    EXPECT_TRUE(children[0].viewable);

    image shot = capture_settled(dpy(), w, *watch);
    ASSERT_EQ(shot.width, 200);
    ASSERT_EQ(shot.height, 150);
    EXPECT_EQ(to_string(shot.at(5, 5)), to_string(background));
    auto box = bounding_box(shot, near_colour(rectangle, 8));
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(to_string(*box), "60x40+20+30");
    // The subwindow's pixels are part of the top-level capture.
    EXPECT_EQ(count_pixels(shot, near_colour(strip, 8), children[0].area), 200 * 40);
    EXPECT_EQ(to_string(mean_colour(shot, rect{0, 0, 200, 30})), to_string(background));
    image part = capture(dpy(), w, rect{10, 20, 20, 20});
    EXPECT_EQ(to_string(part.at(0, 0)), to_string(background));
    EXPECT_EQ(to_string(part.at(19, 19)), to_string(rectangle));
    if (::testing::Test::HasFailure())
        save_on_failure(shot, "selftest-fixture");

    // Keys go to the window under the pointer.
    move_to(dpy(), 50 + 150, 60 + 50);
    tap_key(dpy(), XK_Escape);
    EXPECT_EQ(ended(), std::optional<int>(0)) << proc->output();
    EXPECT_NE(proc->output().find("key 27 in main"), std::string::npos) << proc->output();
}

TEST_F(FixtureWindow, FollowsDragsResizeAndWindowClose)
{
    Window w = start();
    ASSERT_NE(w, 0u) << why;

    drag(dpy(), 50 + 20, 60 + 10, 50 + 100, 60 + 60, 5, 1, {XK_Shift_L});
    EXPECT_TRUE(output_has("button 0 down at 20,10 shift\nbutton 0 up at 100,60 shift\n"))
        << proc->output();

    resize(dpy(), w, 300, 220);
    EXPECT_TRUE(wait_until([&] { return window_rect(dpy(), w).w == 300; }, 10));
    EXPECT_EQ(to_string(window_rect(dpy(), w)), "300x220+50+60");

    send_wm_delete(dpy(), w);
    EXPECT_EQ(ended(), std::optional<int>(0)) << proc->output();
    EXPECT_FALSE(window_exists(dpy(), w));
}

TEST_F(FixtureWindow, ReportsExitCodesAndSignals)
{
    Window w = start();
    ASSERT_NE(w, 0u) << why;
    move_to(dpy(), 50 + 100, 60 + 50);
    tap_key(dpy(), XK_q);
    EXPECT_EQ(ended(), std::optional<int>(3)) << proc->output();
    EXPECT_FALSE(proc->running());

    ASSERT_NE(start(), 0u) << why;
    EXPECT_EQ(proc->wait_exit(0.2), std::nullopt);
    EXPECT_TRUE(proc->running());
    proc->send_signal(SIGTERM);
    EXPECT_EQ(ended(), std::optional<int>(128 + SIGTERM));
}

// A window that draws nothing for a while after it maps, then fills itself
// with one colour. Until then it shows the black of the screen behind it,
// which holds still: the two-captures rule alone takes that for the picture.
class LateWindow : public OnItsServer {
protected:
    // Starts the fixture (drawing after `delay`, or on the key 'd' when
    // empty) and returns its window, 0 if none appeared.
    Window start(const std::string &delay = {})
    {
        std::vector<std::string> argv{"xharness-fixture-late"};
        if (!delay.empty())
            argv.push_back(delay);
        return launch(XHARNESS_FIXTURE_LATE, argv);
    }
};

const rgb late_colour{200, 40, 120};
const rgb black{0, 0, 0};

int pixels_of(const image &img, rgb c) { return count_pixels(img, near_colour(c, 2)); }

TEST_F(LateWindow, IsTakenOnlyOnceDrawnAfterStartUp)
{
    frame_watch watch(dpy());  // before the program starts
    Window w = start("1.5");
    ASSERT_NE(w, 0u) << why;
    const image shot = capture_settled(dpy(), w, watch);
    EXPECT_EQ(pixels_of(shot, late_colour), 160 * 120);
    if (::testing::Test::HasFailure())
        save_on_failure(shot, "selftest-late-start");
}

TEST_F(LateWindow, IsTakenOnlyOnceDrawnAfterInput)
{
    Window w = start();  // draws on 'd' only
    ASSERT_NE(w, 0u) << why;
    // The fault this guards against: the undrawn window holds still, so a
    // capture that only waits for two equal pictures returns it black.
    const image stable = capture_stable(dpy(), w);
    EXPECT_EQ(pixels_of(stable, black), 160 * 120);
    EXPECT_EQ(pixels_of(stable, late_colour), 0);
    frame_watch since_start(dpy());
    EXPECT_THROW(capture_settled(dpy(), w, since_start, {}, 0.5), std::runtime_error)
        << "a window never drawn must not count as settled";

    frame_watch watch(dpy());
    move_to(dpy(), 40 + 80, 40 + 60);
    tap_key(dpy(), XK_d);
    const image shot = capture_settled(dpy(), w, watch);
    EXPECT_EQ(pixels_of(shot, late_colour), 160 * 120);
    if (::testing::Test::HasFailure()) {
        save_on_failure(stable, "selftest-late-stable");
        save_on_failure(shot, "selftest-late-settled");
    }
    tap_key(dpy(), XK_Escape);
    EXPECT_EQ(ended(), std::optional<int>(0)) << proc->output();
}

TEST(child_process, WithoutDisplayFailsAndSaysWhy)
{
    child_process p(XHARNESS_FIXTURE, {"fixture-without-display"}, std::nullopt);
    auto status = p.wait_exit(10);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_NE(p.output().find("failed to open display"), std::string::npos) << p.output();

    EXPECT_THROW(child_process("/nonexistent/program", {"x"}, std::nullopt), std::runtime_error);
}

// What a failure message says of a child: how it ended, or that it has
// not, and the end of what it wrote.
TEST(child_process, DescribesHowItEndedAndTheEndOfItsOutput)
{
    const auto sh = [](const std::string &script) {
        return std::make_unique<child_process>("/bin/sh", std::vector<std::string>{"sh", "-c", script},
                                         std::nullopt);
    };
    auto p = sh("for i in 1 2 3 4 5; do echo line $i; done; exit 4");
    ASSERT_EQ(p->wait_exit(10), std::optional<int>(4));
    EXPECT_EQ(p->describe(2), "exited with status 4; the end of its output:\nline 4\nline 5\n");
    EXPECT_EQ(p->describe(5), "exited with status 4; its output:\nline 1\nline 2\nline 3\nline 4\nline 5\n");

    // The same number from wait_exit, told apart.
    p = sh("exit 139");
    ASSERT_EQ(p->wait_exit(10), std::optional<int>(139));
    EXPECT_EQ(p->describe(), "exited with status 139; it wrote nothing");
    p = sh("kill -SEGV $$");
    ASSERT_EQ(p->wait_exit(10), std::optional<int>(128 + SIGSEGV));
    EXPECT_EQ(p->describe().rfind("killed by signal 11 (Segmentation fault)", 0), 0u) << p->describe();

    p = sh("echo started; exec sleep 30");
    ASSERT_TRUE(wait_until([&] { return p->output() == "started\n"; }, 10));
    const std::string running = p->describe();
    EXPECT_EQ(running.rfind("still running ", 0), 0u) << running;
    EXPECT_NE(running.find(" s after it started; its output:\nstarted\n"), std::string::npos) << running;
}

// A child the test has lost, one that ended though the test neither ended
// it nor waited for it, or whose file was replaced or removed under it, is
// named with what became of it, in lost_processes() and in the harness's
// errors about a window that is gone; one the test ended or waited for,
// or one still running from its own file, is not.
TEST(child_process, IsNamedWhenLostWithWhatBecameOfIt)
{
    enum action { none, signalled, awaited, replaced, removed };
    struct lost_case {
        const char *name;
        const char *script;  // for a copy of sh
        action done;
        bool ends;         // it ends: wait until it has
        const char *said;  // what its paragraph says; nullptr: not lost
    };
    const lost_case cases[] = {
        {"ended by itself", "echo bye; exit 3", none, true, "exited with status 3; its output:\nbye"},
        {"killed, not by the test", "echo bye; kill -KILL $$", none, true, "killed by signal 9 (Killed)"},
        {"ended by the test", "echo hi; exec sleep 30", signalled, true, nullptr},
        {"waited for", "exit 3", awaited, true, nullptr},
        {"running", "echo hi; exec sleep 30", none, false, nullptr},
        {"its file replaced", "echo hi; exec sleep 30", replaced, false, "was replaced since it started"},
        {"its file removed", "echo hi; exec sleep 30", removed, false, "is gone since it started"},
    };
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("xharness-lost-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string sh = (dir / "sh").string();
    xvfb server;
    for (const lost_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::copy_file("/bin/sh", sh, std::filesystem::copy_options::overwrite_existing);
        child_process p(sh, {"sh", "-c", c.script}, std::nullopt);
        if (c.done == signalled) {
            p.send_signal(SIGTERM);
        } else if (c.done == awaited) {
            ASSERT_TRUE(p.wait_exit(10).has_value());
        } else if (c.done == replaced) {
            // As a build writes a program: a new file moved into its place.
            std::filesystem::copy_file("/bin/sh", sh + ".new");
            std::filesystem::rename(sh + ".new", sh);
        } else if (c.done == removed) {
            std::filesystem::remove(sh);
        }
        if (c.ends) {
            ASSERT_TRUE(wait_until([&] { return !p.running(); }, 10));
        }
        const std::vector<lost_process> lost = lost_processes();
        if (!c.said) {
            EXPECT_TRUE(lost.empty()) << lost.front().what;
            continue;
        }
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].pid, p.pid());
        const std::string named = "lost: " + sh + " (pid " + std::to_string(p.pid()) + "), ";
        EXPECT_EQ(lost[0].what.rfind(named, 0), 0u) << lost[0].what;
        EXPECT_NE(lost[0].what.find(c.said), std::string::npos) << lost[0].what;
        try {
            window_rect(server.display(), 0x3ffffff);
            ADD_FAILURE() << "no error for a window that does not exist";
        } catch (const std::runtime_error &e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("does not exist\n" + named), std::string::npos) << what;
            EXPECT_NE(what.find(c.said), std::string::npos) << what;
        }
    }
    std::filesystem::remove_all(dir);
}

// A wait on a program's progress: over once the program has used its
// processor time, sat asleep, or ended, or the wait has lasted its ceiling
// of the clock, and not while it works, however long that takes on the
// clock. What its X server does to answer the wait's own polls is not the
// program's progress.
TEST(patience, EndsOnAProgramThatGetsNowhereAndNotOnOneAtWork)
{
    struct wait_case {
        const char *name;
        const char *script;
        bool stop;            // SIGSTOP it once started
        double cpu_s, asleep_s, ceiling_s;
        bool polls_server;    // the wait's condition reads the screen of an X server given as the program's
        const char *reached;  // output the wait is for; nullptr: it never comes
        const char *why;      // what the wait says when it is over
    };
    const wait_case cases[] = {
        {"asleep", "echo started; exec sleep 30", false, 5, 0.6, 30, false, nullptr, "stuck: it sat asleep"},
        {"stopped", "echo started; exec sleep 30", true, 5, 0.6, 30, false, nullptr, "stuck: it sat asleep"},
        // Its server kept busy by the wait's own polls alone.
        {"asleep, its server polled", "echo started; exec sleep 30", false, 5, 0.6, 5, true, nullptr,
         "stuck: it sat asleep"},
        {"spinning", "echo started; while :; do :; done", false, 0.5, 5, 30, false, nullptr,
         "stuck: it used 0.5 s of processor time"},
        // Working all along, with processor time to spare (on a quiet
        // machine): the clock ends it.
        {"working past the ceiling", "echo started; while :; do :; done", false, 4, 5, 1, false, nullptr,
         "stuck: not there after 1.0 s of the clock"},
        {"ended", "echo started; exit 3", false, 5, 5, 30, false, nullptr, "it ended"},
        // Busy for longer than its asleep budget (a second or more of
        // processor time): still getting on.
        {"working", "echo started; i=0; while [ $i -lt 600000 ]; do i=$((i+1)); done; echo done; exec sleep 30",
         false, 60, 0.3, 30, false, "done", ""},
        // Asleep for less than its budget, then the output comes.
        {"napping", "echo started; sleep 0.3; echo done; exec sleep 30", false, 5, 3, 30, false, "done", ""},
        {"napping, its server polled", "echo started; sleep 0.3; echo done; exec sleep 30", false, 5, 3, 30, true,
         "done", ""},
    };
    std::unique_ptr<xvfb> server;
    for (const wait_case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.polls_server && !server)
            server = std::make_unique<xvfb>();
        child_process p("/bin/sh", {"sh", "-c", c.script}, std::nullopt);
        ASSERT_TRUE(wait_until([&] { return p.output().rfind("started\n", 0) == 0; }, 10));
        if (c.stop)
            p.send_signal(SIGSTOP);
        const std::vector<pid_t> others = c.polls_server ? std::vector<pid_t>{server->pid()} : std::vector<pid_t>{};
        patience wait(p.pid(), others, c.cpu_s, c.asleep_s, c.ceiling_s);
        const std::string wanted = c.reached ? c.reached : "never";
        const bool reached = wait_until(
            [&] {
                if (c.polls_server)
                    capture(server->display(), DefaultRootWindow(server->display()), rect{0, 0, 400, 400});
                return p.output().find(wanted) != std::string::npos;
            },
            wait);
        EXPECT_EQ(reached, c.reached != nullptr) << wait.why() << "; " << p.describe();
        if (!reached) {
            EXPECT_NE(wait.why().find(c.why), std::string::npos) << wait.why();
        }
        if (c.stop)
            p.send_signal(SIGCONT);
    }
}

TEST(Images, RoundTripThroughPngAndCompareWithTolerance)
{
    image a(40, 30);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            a.set(x, y, {uint8_t(x * 6), uint8_t(y * 8), uint8_t(x < 10 && y < 5 ? 255 : 17)});

    auto dir = std::filesystem::temp_directory_path() / ("xharness-selftest-" + std::to_string(getpid()));
    setenv("XHARNESS_ARTIFACTS", dir.c_str(), 1);
    std::string path = artifact_path("round-trip.png");
    EXPECT_EQ(path, (dir / "round-trip.png").string());
    EXPECT_FALSE(std::filesystem::exists(dir)) << "the folder is made only for an artefact";
    EXPECT_EQ(save_on_failure(a, "round-trip"), path);
    image b = read_png(path);
    std::filesystem::remove_all(dir);
    unsetenv("XHARNESS_ARTIFACTS");
    EXPECT_TRUE(images_match(a, b, 0, 0));
    EXPECT_EQ(b.pixel(12, 2), 0x481011u);

    b.set(3, 3, {uint8_t(a.at(3, 3).r + 2), a.at(3, 3).g, a.at(3, 3).b});
    b.set(7, 20, {a.at(7, 20).r, uint8_t(a.at(7, 20).g + 9), a.at(7, 20).b});
    diff d = compare(a, b, 2);
    EXPECT_EQ(d.differing_pixels, 1);
    EXPECT_EQ(d.max_channel_delta, 9);
    EXPECT_EQ(compare(a, b, 1).differing_pixels, 2);
    EXPECT_TRUE(images_match(a, b, 1));
    EXPECT_FALSE(images_match(a, b, 0));
    EXPECT_FALSE(compare(a, image(40, 31), 255).same_size);
    EXPECT_FALSE(images_match(a, image(30, 40), 10000, 255));

    EXPECT_EQ(to_string(*bounding_box(a, [](rgb c) { return c.b == 255; })), "10x5+0+0");
    EXPECT_FALSE(bounding_box(a, [](rgb c) { return c.b == 255; }, rect{10, 0, 30, 30}).has_value());
    EXPECT_EQ(to_string(crop(a, rect{35, 25, 10, 10}).bounds()), "5x5+0+0");
}

}  // namespace
