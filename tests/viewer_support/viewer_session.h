// The real viewer under test on a private X server, and the pictures the
// tests hold it against: the scene rendered by the viewer's own frame code in
// a separate process on a second private server.
#ifndef TESTS_VIEWER_SUPPORT_VIEWER_SESSION_H
#define TESTS_VIEWER_SUPPORT_VIEWER_SESSION_H

#include <optional>
#include <string>
#include <vector>

#include "damage_counter.h"
#include "process_memory.h"
#include "xharness.h"

// The viewer under test: $VIEWER_EXE where set, else the one built with the
// tests (xharness::program_path).
std::string viewer_exe();

// The X server every viewer of this test program runs on, started on first use.
xharness::xvfb &viewer_server();

// The scene's part of a viewer's window of the given size, clear of the
// panel's strip: what each of its frames draws whole. At least a row, so
// that it can be a damage_counter's `within`.
xharness::rect scene_part(int width, int height);

class viewer_session {
 public:
  // Starts the viewer with argv[0] = `argv0` (default: its path) plus `args`,
  // and waits for its window, its docked panel and a first picture with both
  // drawn since start-up.
  //
  // Every wait here lasts for as long as the viewer is getting on
  // (xharness::patience, given the viewer and its X server): a machine busy
  // with other work makes it slow, not failed, while a viewer that hangs
  // still fails, with a message that says so and what to do.
  explicit viewer_session(const std::string &argv0 = {}, const std::vector<std::string> &args = {});

  Display *dpy() const { return viewer_server().display(); }
  xharness::child_process &process() { return app_; }
  Window window() const { return window_; }
  xharness::rect rect() const;  // inside of the window, root coordinates
  // The panel's subwindow and its place inside the window.
  Window panel() const;
  xharness::rect panel_rect() const;

  // The whole window once the scene and the panel have both been drawn since
  // start-up or the last resize() and the picture holds still.
  xharness::image picture() const;
  // The same, drawn since `since` began: make a watch() before input that
  // must show in the panel.
  xharness::image picture(xharness::frame_watch &since) const;
  // The part above the panel's strip, once the scene has been drawn again
  // since the call (it is drawn at every idle pass) and holds still: read
  // what input must change first (memory()), then take this.
  xharness::image scene_area() const;

  // Starts noting which windows are drawn from now on.
  xharness::frame_watch watch() const { return xharness::frame_watch(dpy()); }
  // Counts the scene's frames from now on, one a frame (scene_part() at
  // the window's size now).
  damage_counter scene_frames() const;
  // Waits until the scene has been drawn `frames` more times (each one
  // begun after the last was seen), which takes at least one whole idle
  // pass of the viewer's; false once the viewer gets nowhere.
  bool wait_frames(int frames = 2) const;

  // Resizes the window and waits until the program has caught up: the window
  // has the size, the panel lies along its bottom edge and both have been
  // drawn since, and the picture holds still.
  void resize(int width, int height);

  // Root coordinates of a point given relative to the window or the panel.
  int root_x(int x) const { return rect().x + x; }
  int root_y(int y) const { return rect().y + y; }
  int panel_root_x(int x) const;
  int panel_root_y(int y) const;

  bool alive() { return app_.running(); }
  // The viewer's exit status once it has ended (as child_process::wait_exit),
  // waiting for as long as it is getting on; nullopt if it got nowhere.
  std::optional<int> wait_exit();
  // A wait on the viewer's progress, from now on (see xharness::patience).
  xharness::patience patience() const;
  // Why a wait on `p` ended, and what to do about it, for a failure message.
  std::string stuck(const xharness::patience &p);
  // The panel lies along the window's bottom edge, at least as wide as it.
  bool docked() const;
  // The viewer's program-wide variables, read from the running process.
  process_memory memory() const { return process_memory(app_.pid(), viewer_exe()); }

 private:
  mutable xharness::frame_watch since_;  // since start-up or the last resize()
  xharness::child_process app_;
  Window window_ = 0;
};

// The scene as the viewer's frame code draws it in a width x height window
// with the panel's strip free, at the given "Zoom" value and ball rotation
// (16 floats, column-major; identity when empty). Only the area above the
// strip is returned.
xharness::image reference_scene(int width, int height, float zoom = 0,
                                const std::vector<float> &rotation = {});

// Pixels that may differ between two drawings of the scene turned by the
// ball: the grid's plane cuts through the origin sphere, and where the two
// meet llvmpipe settles depth ties either way, a small cluster at a time.
// Anything that is really wrong (a drift in scale, another turn or zoom)
// moves thousands.
constexpr int turned_scene_tolerance = 32;

// Compares two scene pictures allowing llvmpipe's odd pixel; on a mismatch
// saves both (name-seen.png, name-expected.png) and returns false.
bool same_picture(const xharness::image &seen, const xharness::image &expected,
                  const std::string &name, int max_pixels = 8);

// What a newcomer can do when a wait on `program`'s progress (a patience)
// ended: that a busy machine does not end one, and how to run the test
// alone.
std::string stuck_advice(const std::string &program);

// The name of the running gtest test, for artefact files.
std::string current_test_name();

#endif
