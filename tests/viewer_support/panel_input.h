// Input for the viewer's control panel and the values it changes: drags and
// clicks at panel points, the "Zoom" value and the ball's rotation read back
// from the running program, and waits for the value a test expects.
#ifndef TESTS_VIEWER_SUPPORT_PANEL_INPUT_H
#define TESTS_VIEWER_SUPPORT_PANEL_INPUT_H

#include <glm/glm.hpp>

#include <functional>
#include <vector>

#include "viewer_support/viewer_session.h"

// The "Zoom" value and the ball's rotation (16 floats, column-major).
float zoom_of(const viewer_session &v);
std::vector<float> rotation_of(const viewer_session &v);

// Element by element, to float tolerance.
void expect_rotation(const std::vector<float> &seen, const std::vector<float> &expected);

// Presses at a panel point, moves through the given offsets one motion event
// each and releases: a drag whose every position is known. With `handled`,
// the release waits until it holds (the last motion's effect read back),
// for as long as the viewer is getting on (viewer_session::patience);
// without, it follows the last motion at once, and a ball is let go while
// moving. `at_rest` then also lets the toolkit's rest slack pass with no
// motion (a release more than 100 ms after the last motion that turned the
// ball is a release at rest): the time since the last motion is what the
// toolkit judges, so this one wait is a span of time, not a stand-in for an
// effect.
void drag_in_panel(viewer_session &v, int x, int y, const std::vector<glm::ivec2> &offsets,
                   const std::function<bool()> &handled = {}, bool at_rest = false,
                   double step_delay_s = 0.01);
// The same in any program's panel: `to_root` gives a panel point's root
// coordinates, and `handled`, if given, is waited for as long as `waiting`
// (which it then needs) allows.
void drag_in_panel(Display *dpy, const std::function<glm::ivec2(int x, int y)> &to_root, int x, int y,
                   const std::vector<glm::ivec2> &offsets, const std::function<bool()> &handled = {},
                   xharness::patience *waiting = nullptr, bool at_rest = false,
                   double step_delay_s = 0.01);

// `steps` offsets evenly along the way to (dx, dy), ending there.
std::vector<glm::ivec2> straight(int dx, int dy, int steps);

void click_panel(viewer_session &v, int x, int y);

// Whether the program's value is the expected one now.
bool zoom_is(const viewer_session &v, float expected, float tolerance);
bool rotation_is(const viewer_session &v, const std::vector<float> &expected);

// Input reaches the viewer a moment after it is sent, so a read right after
// it may see the value from before: these wait for the value a test expects,
// for as long as the viewer is getting on (viewer_session::patience), and the
// test then checks what they return.
float zoom_near(const viewer_session &v, float expected, float tolerance);
std::vector<float> rotation_near(const viewer_session &v, const std::vector<float> &expected);

#endif
