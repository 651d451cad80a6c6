// What the tests expect of the viewer's camera, worked out here on its own
// (with GLM) rather than taken from the viewer's code: the projection and
// modelview a frame should build, and where a scene point should land in the
// window. Window coordinates follow GL: x right, y up from the bottom edge.
#ifndef TESTS_VIEWER_SUPPORT_SCENE_MODEL_H
#define TESTS_VIEWER_SUPPORT_SCENE_MODEL_H

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace scene_model {

struct viewport {
  int x, y, w, h;
};

// The panel takes the bottom 80 pixels of the window.
constexpr int panel_height = 80;
inline viewport free_area(int window_w, int window_h) {
  const int h = window_h - panel_height;
  return {0, panel_height, window_w, h < 0 ? 0 : h};
}

inline glm::dmat4 projection(double aspect) {
  return glm::frustum(-0.04 * aspect, 0.04 * aspect, -0.04, 0.04, 0.1, 50.0);
}

// zoom is the "Zoom" value; rotation the ball's column-major matrix.
inline glm::dmat4 modelview(double zoom, const glm::dmat4 &rotation = glm::dmat4(1.0)) {
  glm::dmat4 m(1.0);
  m = glm::translate(m, glm::dvec3(0, 0, -25.0));
  m = glm::translate(m, glm::dvec3(0, 0, -zoom));
  m = glm::rotate(m, glm::radians(20.0), glm::dvec3(1, 0, 0));
  m = glm::rotate(m, glm::radians(-45.0), glm::dvec3(0, 1, 0));
  return m * rotation;
}

// Window position (x, y) and depth (z, 0 near .. 1 far) of a scene point.
inline glm::dvec3 project(glm::dvec3 p, const glm::dmat4 &proj, const glm::dmat4 &mv,
                          viewport vp) {
  const glm::dvec4 clip = proj * mv * glm::dvec4(p, 1.0);
  const glm::dvec3 ndc = glm::dvec3(clip) / clip.w;
  return {vp.x + (ndc.x + 1) / 2 * vp.w, vp.y + (ndc.y + 1) / 2 * vp.h, (ndc.z + 1) / 2};
}

// The same for a window of the given height whose rows are stored top first,
// as captured images are: returns (column, row).
inline glm::ivec2 to_image(glm::dvec3 window_point, int window_h) {
  return {int(window_point.x), window_h - 1 - int(window_point.y)};
}

}  // namespace scene_model

#endif
