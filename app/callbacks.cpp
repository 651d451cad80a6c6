// Window callbacks of the scene window.
#include "callbacks.h"

#include <GL/glui.h>

#include <cstdlib>

#include "view_state.h"

void on_reshape(int, int) {
  // Keep the panel docked along the bottom edge at the new size, then give
  // the scene what it leaves free.
  GLUI_Master.reshape();
  int x, y, w, h;
  GLUI_Master.get_viewport_area(&x, &y, &w, &h);
  glViewport(x, y, w, h);
  view_aspect = next_view_aspect(view_aspect, w, h);
  glutPostRedisplay();
}

void on_key(unsigned char key, int, int) {
  if (key == 27) std::exit(0);
}

void on_mouse(int, int, int, int) { glutPostRedisplay(); }

void on_motion(int, int) { glutPostRedisplay(); }

void on_passive_motion(int, int) { glutPostRedisplay(); }

void on_idle() {
  // The toolkit's idle work may leave the panel's window current.
  if (glutGetWindow() != scene_window) glutSetWindow(scene_window);
  glutPostRedisplay();
}
