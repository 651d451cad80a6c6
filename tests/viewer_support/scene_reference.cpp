// Renders the viewer's scene with the viewer's own frame code, as the viewer
// would show it in a window of the given size with the panel's strip left
// free at the bottom, and writes the window's picture as a PNG. Tests compare
// the real program's window with it.
//   scene-reference WIDTH HEIGHT ZOOM OUT.png [16 floats: rotation, column-major]
#include "graphics_libs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/callbacks.h"
#include "app/view_state.h"
#include "viewer_support/gl_readback.h"
#include "viewer_support/scene_model.h"
#include "scene/frame.h"
#include "scene/render_state.h"
#include "xharness.h"

int main(int argc, char **argv) {
  if (argc != 5 && argc != 21) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT ZOOM OUT.png [16 rotation floats]\n", argv[0]);
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  user_offset[2] = std::strtof(argv[3], nullptr);
  const std::string out = argv[4];
  if (argc == 21)
    for (int i = 0; i < 16; ++i) user_rotation[i] = std::strtof(argv[5 + i], nullptr);

  int glut_argc = 1;
  glutInit(&glut_argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(width, height);
  glutInitWindowPosition(0, 0);
  glutCreateWindow("scene-reference");
  glutDisplayFunc([] {});
  for (int i = 0; i < 20; ++i) glutMainLoopEvent();
  if (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height) {
    std::fprintf(stderr, "scene-reference: got a %dx%d window\n", glutGet(GLUT_WINDOW_WIDTH),
                 glutGet(GLUT_WINDOW_HEIGHT));
    return 1;
  }
  init_render_state();

  const scene_model::viewport vp = scene_model::free_area(width, height);
  glViewport(vp.x, vp.y, vp.w, vp.h);
  view_aspect = next_view_aspect(view_aspect, vp.w, vp.h);
  // A running viewer shows a later frame: from the second one on, the
  // markers carry the highlight the previous frame's material left, and
  // llvmpipe has been seen to settle a pixel of the light marker one frame
  // later still.
  GLUquadric *quadric = gluNewQuadric();
  for (int frame = 0; frame < 3; ++frame) draw_scene(quadric);
  gluDeleteQuadric(quadric);
  errno = 0;
  if (!xharness::write_png(read_back_buffer(width, height), out)) {
    std::fprintf(stderr, "scene-reference: cannot write %s: %s\n", out.c_str(),
                 errno ? std::strerror(errno) : "libpng failed");
    return 1;
  }
  return 0;
}
