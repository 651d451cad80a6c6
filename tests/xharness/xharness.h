// xharness: what pixel and end-to-end tests need to drive a GLUT program
// on a private X server: the server itself, child processes with captured
// output, window lookup and inspection, the server's DAMAGE reports and
// which windows they say have been drawn, screen capture, image comparison,
// failure artefacts, real input through XTEST and window control.
//
// Errors that a test cannot sensibly go on from (server will not start,
// program cannot be executed, window vanished mid-capture, unreadable PNG)
// are thrown as std::runtime_error; timeouts are reported by return value.
#pragma once

#include <X11/keysym.h>  // XK_* names only
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib's own types, declared the way Xlib declares them, so that this
// header need not include <X11/Xlib.h>: its None/Bool/Status macros break
// GoogleTest's headers.
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
#ifndef _XTYPEDEF_XID
#define _XTYPEDEF_XID
typedef unsigned long XID;
#endif
typedef XID Window;
typedef XID KeySym;

namespace xharness {

// ---------------------------------------------------------------- server

// A private Xvfb (1280x1024x24, no TCP) plus one client connection to it.
// The server picks its own free display number (-displayfd), so several
// instances can start in parallel. Works without any DISPLAY set. The
// timeout only bounds a server that never comes up: on a machine busy with
// other servers and sanitized programs, one has been seen to need over 10 s.
class xvfb {
public:
    explicit xvfb(double timeout_s = 30.0);
    ~xvfb();
    xvfb(const xvfb &) = delete;
    xvfb &operator=(const xvfb &) = delete;

    std::string name() const { return name_; }  // e.g. ":3"
    Display *display() const { return display_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    Display *display_ = nullptr;
};

// ------------------------------------------------------------- processes

// A child program, started execve-style: `exe` is the file to run (no PATH
// search) and `argv` is passed as is, so argv[0] can be anything. DISPLAY is
// set to `display`, or removed when nullopt; `env` adds or overrides
// variables. stdin is /dev/null; stdout and stderr go together into one
// capture, in the order written.
// The state letter of /proc/PID/stat: 'R' running or runnable, 'S'
// sleeping (waiting for input), 'T' stopped...; 0 for no such process.
char process_state(pid_t pid);

class patience;

class child_process {
public:
    child_process(const std::string &exe, const std::vector<std::string> &argv,
            std::optional<std::string> display,
            const std::vector<std::pair<std::string, std::string>> &env = {});
    ~child_process();  // SIGKILLs and reaps the child if it is still running
    child_process(const child_process &) = delete;
    child_process &operator=(const child_process &) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Exit status (0-255), or 128 + signal number if the child was killed
    // by a signal; nullopt if it is still running after timeout_s.
    std::optional<int> wait_exit(double timeout_s);
    // The same, for as long as it is getting on (see patience: made from
    // its pid, its X server and the like).
    std::optional<int> wait_exit(patience &p);
    void send_signal(int sig);
    std::string output() const;  // everything captured so far
    // What has become of the child, for a failure message: "still running
    // 30.0 s after it started", "killed by signal 11 (Segmentation fault)"
    // or "exited with status 1", and whether it was ended by this object
    // (send_signal); then whether its program's file was replaced or removed
    // since it started (a build writing it under the test), then the last
    // `tail_lines` lines of its output, or that it wrote nothing.
    std::string describe(int tail_lines = 20);
    // Whether the test has lost it: it ended though the test neither ended
    // it (send_signal) nor waited for its end (wait_exit), or its file was
    // replaced or removed while it ran.
    bool lost();
    const std::string &exe() const { return exe_; }

private:
    bool reap(bool block);

    pid_t pid_ = -1;
    int output_fd_ = -1;
    std::optional<int> status_;
    int wait_status_ = 0;  // as waitpid gave it, once status_ is set
    std::chrono::steady_clock::time_point started_;
    std::string exe_;
    struct file_id {
        unsigned long long device = 0, inode = 0;
        long long modified_ns = 0;
        bool operator==(const file_id &o) const
        {
            return device == o.device && inode == o.inode && modified_ns == o.modified_ns;
        }
    };
    static std::optional<file_id> identify(const std::string &path);
    std::optional<file_id> exe_id_;  // the file as it was when the child started
    int signalled_ = 0;              // the last signal but a stop or go send_signal gave it
    bool awaited_ = false;           // a wait_exit saw it end
};

// Each child_process of this program (alive as an object) that the test
// has lost (child_process::lost), with what became of it: its program, pid
// and describe(). The harness adds them to its errors about a window that
// is gone, and so should a test that finds a program's window, picture or
// memory gone.
struct lost_process {
    pid_t pid;
    std::string what;  // "lost: PROGRAM (pid N), " and its describe()
};
std::vector<lost_process> lost_processes();
// `message`, followed by what became of each lost process, a paragraph each.
std::string with_lost_processes(const std::string &message);

// The processor time `pid` has used, all its threads together, in seconds;
// a negative number when there is no such process.
double cpu_seconds(pid_t pid);

// How long to wait for a program to get somewhere, told by the program's
// progress rather than by the clock: on a machine busy with other work the
// program runs slowly, and the wait lasts as long as it is getting on, while
// a program that hangs still ends it. The wait is over once the program
//  - has used `cpu_s` seconds of processor time since the wait began (it is
//    going round in circles), or
//  - has sat `asleep_s` seconds with no thread running or waiting to run,
//    using no processor time, while each of `others` (its X server, say)
//    did nothing for it either (it waits for something that never comes).
//    What the others do to answer the test's own requests, made through
//    poll() (wait_until and the waits below do), is the test's and not the
//    program's: a test that polls the program's window keeps its X server
//    busy, and that must not keep the wait on a stuck program alive. Under
//    0.1 ms of the others' time between two looks is the tail of such an
//    answer, not progress; or
//  - has been waited for `ceiling_s` seconds of the clock, whatever it did:
//    the bound on any wait, well below the test's own timeout, so that a
//    stuck program fails the test with a message saying so, or
//  - has ended (or is no process).
// A stuck wait's why() says "stuck" and which rule ended it.
// $XHARNESS_PATIENCE_CPU_S, where set and lower, replaces cpu_s: a run
// against stand-ins that spin need not burn the whole budget in each test.
// Each exhausted() samples the processes; why() then says which it was.
class patience {
public:
    explicit patience(pid_t pid, std::vector<pid_t> others = {}, double cpu_s = 20.0,
                      double asleep_s = 10.0, double ceiling_s = 45.0);
    bool exhausted();
    std::string why() const;
    // Whether the wait is over because the program has ended (its main
    // thread has: the rest of it is ending).
    bool ended() const { return ended_; }
    // Runs `request`, the test's own look at the program's windows or its
    // X server's state, and counts what the others spend meanwhile as the
    // test's; returns what `request` returned.
    bool poll(const std::function<bool()> &request);

private:
    struct sample {
        double cpu = 0;       // the program's processor time
        bool active = false;  // some thread of it running, runnable or in the kernel's hands (D)
        double others = 0;    // the others' processor time
    };
    sample take() const;
    double others_cpu() const;

    pid_t pid_;
    std::vector<pid_t> others_;
    double cpu_s_, asleep_s_, ceiling_s_;
    double cpu_at_start_;
    double polled_ = 0;       // the others' time spent answering the test's requests
    double polled_last_ = 0;  // ... as it was at the last sample
    sample last_;
    std::chrono::steady_clock::time_point asleep_since_;
    std::chrono::steady_clock::time_point started_;
    std::string why_;
    bool ended_ = false;
};
// Polls `condition` (through p.poll) until it holds (true) or `p` is
// exhausted (false).
bool wait_until(const std::function<bool()> &condition, patience &p, double poll_s = 0.02);

// The path of a program a test drives: the environment variable `variable`
// where it is set and not empty, else `built`, the path the test was built
// with. Lets the same tests drive the programs of another build (the
// freeglut matrix runs one set of tests against a viewer built against each
// freeglut version).
std::string program_path(const char *variable, const char *built);

// --------------------------------------------------------------- windows

struct rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool operator!=(const rect &o) const { return !(*this == o); }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool contains(const rect &o) const { return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h; }
};
std::string to_string(const rect &r);  // "WxH+X+Y"
rect intersect(rect a, rect b);        // where both lie; w or h 0 when nowhere

struct child_window {
    Window window;
    rect area;  // relative to the parent's inside
    bool viewable;
};

// The process that owns `w`: its _NET_WM_PID if set, else what the server's
// X-Resource extension knows about the client that created it (local
// clients only); -1 if unknown. freeglut sets no _NET_WM_PID.
pid_t window_pid(Display *dpy, Window w);
// First viewable window in the tree (breadth first, so a top-level window
// comes before its subwindows) owned by `pid`. Polls until timeout_s;
// returns 0 if none shows up. A GLUT program maps its top-level window
// before it creates subwindows or draws, so wait (wait_until) for what a
// test needs next, e.g. a child window or some pixels of a known colour.
Window find_window_by_pid(Display *dpy, pid_t pid, double timeout_s);
// The same, for as long as the program is getting on (see patience).
Window find_window_by_pid(Display *dpy, pid_t pid, patience &p);
// Same, matching WM_CLASS (instance or class) or WM_NAME exactly. freeglut
// sets no WM_CLASS, so for GLUT programs this matches the title.
Window find_window_by_name(Display *dpy, const std::string &name, double timeout_s);
bool window_exists(Display *dpy, Window w);

// Raw bytes of an 8-bit (text) property; nullopt if unset or not 8-bit.
// `type`, if given, receives the type's name ("STRING", "UTF8_STRING"...).
std::optional<std::string> window_property(Display *dpy, Window w, const std::string &name,
                                           std::string *type = nullptr);
// WM_NAME as stored. freeglut stores the title bytes untouched (UTF-8
// stays UTF-8) with type STRING, and sets no _NET_WM_NAME.
std::string window_title(Display *dpy, Window w);

rect window_rect(Display *dpy, Window w);  // inside of w, in root coordinates
std::vector<child_window> child_windows(Display *dpy, Window w);  // bottom to top
// The lowest of w's subwindows that is viewable (a program's panel), if any.
std::optional<child_window> viewable_child(Display *dpy, Window w);

// -------------------------------------------------------- images, capture

struct rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const rgb &o) const { return !(*this == o); }
};
std::string to_string(const rgb &c);  // "(r,g,b)"

struct image {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;  // row 0 is the top row, 3 bytes per pixel

    image() = default;
    image(int w, int h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 3, 0) {}
    bool empty() const { return width == 0 || height == 0; }
    rect bounds() const { return {0, 0, width, height}; }
    rgb at(int x, int y) const
    {
        const uint8_t *p = &bytes[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return {p[0], p[1], p[2]};
    }
    void set(int x, int y, rgb c)
    {
        uint8_t *p = &bytes[(size_t(y) * size_t(width) + size_t(x)) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    uint32_t pixel(int x, int y) const  // 0xRRGGBB
    {
        rgb c = at(x, y);
        return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
};

// What is on screen inside `w` (children included), or inside `sub` given
// relative to w. Read from the root window, so anything overlapping w shows
// too; the area is clipped to the screen.
image capture(Display *dpy, Window w, std::optional<rect> sub = {});
// The pixels of `w` itself, read from the window rather than the screen:
// what a window kept off the screen holds (one composite-redirected, as
// Wine keeps the OpenGL of a child window), without its subwindows.
image capture_contents(Display *dpy, Window w);
// Captures every ~80 ms until two consecutive pictures differ in at most
// `max_pixels` pixels (channel tolerance 2), and returns the last one.
// Throws if the picture does not settle within timeout_s. It cannot tell a
// window that holds still from one that has not been drawn yet: after
// start-up, a resize or input use capture_settled.
image capture_stable(Display *dpy, Window w, std::optional<rect> sub = {},
                     double timeout_s = 5.0, int max_pixels = 4);

// The server's DAMAGE reports, on a connection of its own: each rectangle
// drawn in a watched window (its subwindows' drawing included), raw, as the
// server reports it. Other events selected on that connection (display())
// come in the same stream, so each report keeps its place in the server's
// order among them.
class damage_reports {
public:
    struct report {
        rect area;        // relative to the drawable
        Window drawable;  // the watched window
    };

    explicit damage_reports(const std::string &display_name);
    ~damage_reports();  // closing the connection frees its damage objects
    damage_reports(const damage_reports &) = delete;
    damage_reports &operator=(const damage_reports &) = delete;

    Display *display() const { return dpy_; }
    // Reports the drawing in `w` from now on.
    void watch(Window w);
    // The report `ev`, an event read from display(), carries, if it is one.
    std::optional<report> report_of(const XEvent &ev) const;
    // The reports the server has made up to now, since the last call; other
    // events are dropped.
    std::vector<report> take();

private:
    Display *dpy_ = nullptr;
    int event_base_ = 0;
};

// Which windows have been drawn since the watch was made, from the server's
// DAMAGE reports (damage_reports). Make one before what should
// lead to new pictures (starting a program, a resize, input), then ask.
class frame_watch {
public:
    explicit frame_watch(Display *dpy);
    ~frame_watch();
    frame_watch(frame_watch &&) noexcept;
    frame_watch &operator=(frame_watch &&) noexcept;

    // `w` and those of its viewable subwindows (all levels) that show inside
    // `sub` (relative to w; all of w when not given) which have not been
    // drawn since the watch began. A window counts as drawn once what shows
    // of it, less its subwindows, has been drawn all over since the watch
    // began and since it (or one of its subwindows) last moved or changed
    // size, or was made. An unmapped `w` is undrawn.
    std::vector<Window> undrawn(Window w, std::optional<rect> sub = {});
    bool drawn(Window w, std::optional<rect> sub = {});
    bool wait_drawn(Window w, double timeout_s, std::optional<rect> sub = {});

    struct state;

private:
    std::unique_ptr<state> state_;
};

// The picture once `w` and its subwindows showing in `sub` have been drawn
// since `watch` began (see frame_watch::undrawn) and then two captures ~80 ms
// apart agree (as capture_stable). Throws if that does not happen within
// timeout_s, saying which window was not drawn.
image capture_settled(Display *dpy, Window w, frame_watch &watch, std::optional<rect> sub = {},
                      double timeout_s = 10.0, int max_pixels = 4);
// The same, for as long as the program drawing `w` is getting on (see
// patience).
image capture_settled(Display *dpy, Window w, frame_watch &watch, std::optional<rect> sub,
                      patience &p, int max_pixels = 4);

bool write_png(const image &img, const std::string &path);  // RGB8
image read_png(const std::string &path);                    // throws on failure

struct diff {
    bool same_size = true;     // if false, every pixel counts as different
    int differing_pixels = 0;  // pixels with some channel off by more than the tolerance
    int max_channel_delta = 0;
};
diff compare(const image &a, const image &b, int channel_tolerance);
// Prints the reason to stderr when it returns false.
bool images_match(const image &a, const image &b, int max_pixels = 8, int channel_tolerance = 2);

using pixel_test = std::function<bool(rgb)>;
pixel_test near_colour(rgb c, int tolerance);

image crop(const image &img, rect r);  // r is clipped to the image
rgb mean_colour(const image &img, std::optional<rect> within = {});
int count_pixels(const image &img, const pixel_test &test, std::optional<rect> within = {});
std::optional<rect> bounding_box(const image &img, const pixel_test &test,
                                 std::optional<rect> within = {});

// ------------------------------------------------------------ artefacts

// $XHARNESS_ARTIFACTS/name (default test-artifacts/name in the working
// folder, which ctest makes the test's build folder), as an absolute path.
// Makes no folder: nothing is left behind unless a test fails.
std::string artifact_path(const std::string &name);
// Writes img as artifact `name` (".png" added if missing), making the folder
// if need be, says where on stderr and returns the path. Meant for a test
// that has just failed.
std::string save_on_failure(const image &img, const std::string &name);

// ---------------------------------------------------------------- input

// Real input through XTEST, each call synced with the server.
// With no window manager the keyboard focus is PointerRoot: keys go to the
// innermost window under the pointer (a GLUT subwindow if the pointer is
// over one) and are lost if the pointer is over no window of the program.
// So move the pointer into the target window before typing, or call
// focus_window(), after which keys go to that window whenever the pointer
// is outside it (still to a subwindow when the pointer is over that).
void move_to(Display *dpy, int root_x, int root_y);
void button(Display *dpy, unsigned button, bool down);
void click(Display *dpy, int root_x, int root_y, unsigned button = 1);
void key(Display *dpy, KeySym sym, bool down);  // throws if sym has no key
// Presses modifiers, taps the key, releases modifiers. A keysym that only
// sits on the shifted level of its key (e.g. XK_plus) gets Shift added.
void tap_key(Display *dpy, KeySym sym, const std::vector<KeySym> &modifiers = {});
// Keys (modifiers, say) and pointer buttons held down for the life of the
// object: pressed in order when it is made, released in reverse order when
// it goes, however the test ends, so a failed assertion in between cannot
// leave Shift down for the tests after it. Every key is looked up before
// anything is pressed.
class held {
public:
    held(Display *dpy, std::vector<KeySym> keys, std::vector<unsigned> buttons = {});
    ~held();
    held(const held &) = delete;
    held &operator=(const held &) = delete;

private:
    Display *dpy_;
    std::vector<KeySym> keys_;
    std::vector<unsigned> buttons_;
};

// Holds modifiers, moves to (x0,y0), presses `button`, moves to (x1,y1)
// in `steps` steps step_delay_s apart, releases the button and modifiers.
void drag(Display *dpy, int x0, int y0, int x1, int y1, int steps = 10, unsigned button = 1,
          const std::vector<KeySym> &modifiers = {}, double step_delay_s = 0.01);

// ------------------------------------------------------- window control

void resize(Display *dpy, Window w, int width, int height);
void send_wm_delete(Display *dpy, Window w);  // as a window manager's close button would
void focus_window(Display *dpy, Window w);    // explicit keyboard focus, see above

void sleep_s(double seconds);
bool wait_until(const std::function<bool()> &condition, double timeout_s, double poll_s = 0.02);

}  // namespace xharness
