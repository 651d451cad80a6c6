// Input for the viewer's control panel and the values it changes: drags and
// clicks at panel points, the "Zoom" value and the ball's rotation read back
// from the running program, and waits for the value a test expects.
#ifndef TESTS_VIEWER_SUPPORT_PANEL_INPUT_H
#define TESTS_VIEWER_SUPPORT_PANEL_INPUT_H

#include <glm/glm.hpp>

#include <vector>

#include "viewer_support/viewer_session.h"

// The "Zoom" value and the ball's rotation (16 floats, column-major).
float zoom_of(const viewer_session &v);
std::vector<float> rotation_of(const viewer_session &v);

// Element by element, to float tolerance.
void expect_rotation(const std::vector<float> &seen, const std::vector<float> &expected);

// Presses at a panel point, moves through the given offsets one motion event
// each and releases: a drag whose every position is known. Released at once
// after the last move, a ball is let go while moving; after a pause, at rest.
void drag_in_panel(viewer_session &v, int x, int y, const std::vector<glm::ivec2> &offsets,
                   double step_delay_s = 0.01, double pause_before_release_s = 0.3);

// `steps` offsets evenly along the way to (dx, dy), ending there.
std::vector<glm::ivec2> straight(int dx, int dy, int steps);

void click_panel(viewer_session &v, int x, int y);

// Input reaches the viewer a moment after it is sent, so a read right after
// it may see the value from before: these wait (boundedly) for the value a
// test expects, and the test then checks what they return.
float zoom_near(const viewer_session &v, float expected, float tolerance);
std::vector<float> rotation_near(const viewer_session &v, const std::vector<float> &expected);

#endif
