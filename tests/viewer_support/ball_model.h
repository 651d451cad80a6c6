// What the tests expect of the "Rotacao" ball, worked out on its own: a drag
// along a straight line through the ball's centre turns the scene about the
// screen axis perpendicular to the line by twice the arc between the sphere
// points, whatever the motion events in between (turns about one axis add
// up). The ball's sphere has a radius of 100 pixels.
#ifndef TESTS_VIEWER_SUPPORT_BALL_MODEL_H
#define TESTS_VIEWER_SUPPORT_BALL_MODEL_H

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <vector>

namespace ball_model {

constexpr double radius = 100.0;

// The turn for a drag of dx pixels to the right and dy pixels up from the
// centre, along one of the two axes (the other one 0).
inline glm::dmat4 turn_for_drag(int dx, int dy) {
  const double along = dx != 0 ? dx : dy;
  const double angle = 2.0 * std::asin(std::min(1.0, std::abs(along) / radius));
  const double sign = along < 0 ? -1.0 : 1.0;
  // Dragging right turns about +y; dragging up turns about -x.
  const glm::dvec3 axis = dx != 0 ? glm::dvec3(0, 1, 0) : glm::dvec3(-1, 0, 0);
  return glm::rotate(glm::dmat4(1.0), sign * angle, axis);
}

inline std::vector<float> as_floats(const glm::dmat4 &m) {
  std::vector<float> out(16);
  for (int i = 0; i < 16; ++i) out[size_t(i)] = float(glm::value_ptr(m)[i]);
  return out;
}

// Largest difference from a pure rotation: columns of unit length and
// pairwise perpendicular, determinant +1.
inline double rotation_error(const std::vector<float> &m) {
  glm::dmat3 r;
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) r[c][row] = m[size_t(4 * c + row)];
  double worst = std::abs(glm::determinant(r) - 1.0);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      worst = std::max(worst, std::abs(glm::dot(r[a], r[b]) - (a == b ? 1.0 : 0.0)));
  return worst;
}

}  // namespace ball_model

#endif
