// Pure math of the toolkit's controls: the rotation ball's sphere mapping,
// drag steps, axis locks, spin damping, rotation-to-matrix, and the Z
// translation's value. Plain values in, plain values out; no state, no GL.
// Layout numbers live in layout.h, events and state in panel_model.h.
//
// Conventions, for everything in glui_core:
//   - Matrices are column-major float[16], ready for glMultMatrixf.
//   - Angles are radians, except where a name says _deg.
//   - Rotations are unit quaternions (glm::quat); a step is applied on the
//     left (new = step * old), so its axes are fixed to the viewer.
//   - Window pixels have y growing downward (as GLUT reports them); the
//     ball's square and GL have y growing upward; +z points at the viewer.
#ifndef GLUI_CORE_CONTROL_MATH_H
#define GLUI_CORE_CONTROL_MATH_H

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace glui_core {

// Keyboard modifiers as they were when a press or key arrived.
struct modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Milliseconds on one monotonic clock (GLUT_ELAPSED_TIME in the adapter).
using time_ms = long long;

// Milliseconds on the window system's clock (the X server's time, Windows'
// message time): 32 bits, which wrap every 2^32 ms (about 49.7 days).
using window_ms = std::uint32_t;

// When a button was let go, as far as the adapter can tell: GLUT's clock
// when the toolkit handled it and, where the platform has the window
// system's times, how many of the motions before it (those GLUT hands on,
// with a button held) came no more than rest_after_ms before it by that
// clock. A busy program handles events late, so only the second tells how
// the hand moved.
struct release_time {
  release_time(time_ms handled_at, std::optional<int> recent = std::nullopt)
      : handled(handled_at), recent_motions(recent) {}
  time_ms handled;
  std::optional<int> recent_motions;
};

// Milliseconds from `from` to `to` on the window system's wrapping clock:
// the way round that is shorter, so negative when `to` is the earlier one
// (from 2^32 - 30 to 20 is 50). In [-2^31, 2^31).
long long elapsed_ms(window_ms from, window_ms to);

// The ball's virtual sphere, in the active square's coordinates (y up):
// centred on the square, with a radius of twice the square's side.
constexpr float ball_centre = 25.0f;
constexpr float ball_radius = 100.0f;

// Below this a spin step does not count as motion (GLUI's stop rule).
constexpr float negligible_step_deg = 0.16f;

// A release later than this after the last motion that moved the ball
// counts as a release at rest, which does not spin.
constexpr time_ms rest_after_ms = 100;

// Which axis a drag is held to. Ctrl at the press holds it to the screen's
// vertical axis (y), Alt to its horizontal axis (x); Ctrl wins over Alt.
enum class axis_lock { none, vertical, horizontal };
axis_lock lock_for(modifiers m);

// Lifts a point of the active square (y up) onto the unit sphere: inside the
// circle of radius ball_radius it gets z = sqrt(1 - |q|^2), outside it is
// pushed to the rim (z = 0). A vertical lock keeps only the horizontal
// offset (the point slides along the sphere's equator), a horizontal lock
// only the vertical one, so the step between two such points turns about
// exactly y or x. Non-finite input maps to the sphere's front (0, 0, 1).
glm::vec3 sphere_point(glm::vec2 p, axis_lock lock = axis_lock::none);

// The rotation taking unit vector `from` to unit vector `to` about their
// cross product, by twice the angle between them; w >= 0.
glm::quat drag_step(glm::vec3 from, glm::vec3 to);

// new = step * old, renormalised so that a long run stays a pure rotation.
glm::quat compose(glm::quat step, glm::quat old);

// The angle a unit quaternion turns by, in [0, pi].
float step_angle(glm::quat q);

// True when a step is too small to keep a ball spinning.
bool negligible(glm::quat step);

// The step with its angle multiplied by `factor` (same axis); factor is
// clamped to [0, 1] and a non-finite one gives the identity.
glm::quat damp(glm::quat step, float factor);

// Whether a ball let go at `release`, last moved at `last_move`, was at rest.
bool released_at_rest(time_ms last_move, time_ms release);
// The same for a ball last turned by a motion handled at `last_move` and
// followed by `still_motions` motions that turned it by nothing. Where the
// release has its count of recent motions, by the window system's clock: it
// was moving when the motion that turned it is one of them (fewer than that
// count came after it). Else by GLUT's clock.
bool released_at_rest(time_ms last_move, int still_motions, const release_time &release);

// Column-major rotation matrix of a unit quaternion.
void to_matrix(glm::quat q, float out[16]);

// Zoom scale for the modifiers held at a press: 100 with Shift, else 0.01
// with Ctrl, else 1.
float modifier_scale(modifiers m);

// A Z translation's value while dragging: the value at the press plus the
// upward travel (press_y - y, window pixels) times speed times scale.
// Horizontal travel does not enter. A result that would not be finite
// leaves the value at the press.
float zoom_value(float at_press, int press_y, int y, float speed, float scale);

}  // namespace glui_core

#endif
