// Pure math of the rotation ball and the Z translation (see control_math.h).
#include "control_math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

namespace glui_core {

namespace {
const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);

bool finite(glm::quat q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) &&
         std::isfinite(q.z);
}
}  // namespace

axis_lock lock_for(modifiers m) {
  if (m.ctrl) return axis_lock::vertical;
  if (m.alt) return axis_lock::horizontal;
  return axis_lock::none;
}

glm::vec3 sphere_point(glm::vec2 p, axis_lock lock) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {0.0f, 0.0f, 1.0f};
  glm::vec2 q = (p - glm::vec2(ball_centre)) / ball_radius;
  if (lock == axis_lock::vertical) q.y = 0.0f;
  if (lock == axis_lock::horizontal) q.x = 0.0f;
  const float d2 = glm::dot(q, q);
  if (d2 <= 1.0f) return {q.x, q.y, std::sqrt(1.0f - d2)};
  // Scale by the larger component first, so far-away points cannot overflow.
  q /= std::max(std::fabs(q.x), std::fabs(q.y));
  q = glm::normalize(q);
  return {q.x, q.y, 0.0f};
}

glm::quat drag_step(glm::vec3 from, glm::vec3 to) {
  // (cos t, sin t * axis) with t the angle between them turns by 2t.
  const glm::vec3 c = glm::cross(from, to);
  glm::quat q(glm::dot(from, to), c.x, c.y, c.z);
  if (q.w < 0.0f) q = -q;
  const float len = glm::length(q);
  if (!(len > 0.0f) || !std::isfinite(len)) return identity;
  return q / len;
}

glm::quat compose(glm::quat step, glm::quat old) {
  const glm::quat q = step * old;
  const float len = glm::length(q);
  if (!(len > 0.0f) || !std::isfinite(len)) return old;
  return q / len;
}

float step_angle(glm::quat q) {
  const float s = glm::length(glm::vec3(q.x, q.y, q.z));
  return 2.0f * std::atan2(s, std::fabs(q.w));
}

bool negligible(glm::quat step) {
  return step_angle(step) < glm::radians(negligible_step_deg);
}

glm::quat damp(glm::quat step, float factor) {
  if (!std::isfinite(factor) || !finite(step)) return identity;
  factor = std::min(std::fabs(factor), 1.0f);
  if (factor == 1.0f) return step;
  if (step.w < 0.0f) step = -step;
  const glm::vec3 v(step.x, step.y, step.z);
  const float s = glm::length(v);
  if (!(s > 0.0f)) return identity;
  return glm::angleAxis(step_angle(step) * factor, v / s);
}

bool released_at_rest(time_ms last_move, time_ms release) {
  // The difference of two clock readings need not fit in time_ms when the
  // clock jumps; taken in unsigned arithmetic it is exact once release is
  // the later one. A clock that went backwards means no rest.
  return release > last_move &&
         static_cast<unsigned long long>(release) - static_cast<unsigned long long>(last_move) >
             static_cast<unsigned long long>(rest_after_ms);
}

long long elapsed_ms(window_ms from, window_ms to) {
  // Unsigned arithmetic wraps as the clock does.
  const window_ms forward = to - from;
  constexpr window_ms half = window_ms(1) << 31;
  return forward < half ? static_cast<long long>(forward)
                        : static_cast<long long>(forward) - (1LL << 32);
}

bool released_at_rest(time_ms last_move, int still_motions, const release_time &release) {
  if (release.recent_motions) return still_motions >= *release.recent_motions;
  return released_at_rest(last_move, release.handled);
}

void to_matrix(glm::quat q, float out[16]) {
  const glm::mat4 m = glm::mat4_cast(q);
  std::memcpy(out, glm::value_ptr(m), 16 * sizeof(float));
}

float modifier_scale(modifiers m) {
  if (m.shift) return 100.0f;
  if (m.ctrl) return 0.01f;
  return 1.0f;
}

float zoom_value(float at_press, int press_y, int y, float speed,
                 float scale) {
  const double travel = static_cast<double>(press_y) - y;
  const double v = at_press + travel * speed * scale;
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return at_press;
  return static_cast<float>(v);
}

}  // namespace glui_core
