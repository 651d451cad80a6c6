// startup-floor: the floor under the viewer's start-up, for cost-bench. The
// same scene in the same 500x500 GLUT window at (200, 200), drawn by the
// scene's own frame code at every idle pass, with a GLUT subwindow in the
// panel's 80-pixel strip at the bottom that only clears to the panel's grey
// and swaps. No toolkit: what the viewer costs beyond this is the panel's.
#include "graphics_libs.h"

#include "app/callbacks.h"
#include "app/view_state.h"
#include "scene/frame.h"
#include "scene/render_state.h"

namespace {

constexpr int strip = 80;
int strip_window = 0;

void reshape(int w, int h) {
  glViewport(0, strip, w, h - strip);
  view_aspect = next_view_aspect(view_aspect, w, h - strip);
  const int scene = glutGetWindow();
  glutSetWindow(strip_window);
  glutPositionWindow(0, h - strip);
  glutReshapeWindow(w, strip);
  glutSetWindow(scene);
}

void strip_display() {
  glClearColor(0.75f, 0.75f, 0.75f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
}

void idle() {
  glutSetWindow(scene_window);
  glutPostRedisplay();
}

}  // namespace

int main(int argc, char **argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(500, 500);
  glutInitWindowPosition(200, 200);
  scene_window = glutCreateWindow(argv[0]);
  glutDisplayFunc(on_display);
  glutReshapeFunc(reshape);
  strip_window = glutCreateSubWindow(scene_window, 0, 500 - strip, 500, strip);
  glutDisplayFunc(strip_display);
  glutSetWindow(scene_window);
  glutIdleFunc(idle);
  init_render_state();
  glutMainLoop();
  return 0;
}
