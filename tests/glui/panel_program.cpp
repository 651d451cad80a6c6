// A GLUT program that uses the toolkit the way GLUI programs commonly do,
// for the toolkit's window tests: a 300x200 window with a bottom panel
// holding a ball and a Z translation ("Zoom", 0.1 a pixel). Its reshape
// callback goes straight to GLUT and never calls GLUI_Master.reshape(). How
// it idles is its first argument:
//   toolkit  an idle function handed to the toolkit (set_glutIdleFunc)
//   glut     an idle function of its own, registered with GLUT
//   none     no idle function at all; it draws only when asked to
// It clears to blue, with as much red as the zoom value (0 to 1), so a
// drag of the zoom control shows. Esc ends it.
#include <GL/glui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

float rotation[16];
float zoom = 0;
int window = 0;

void on_display() {
  glClearColor(std::clamp(zoom, 0.0f, 1.0f), 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
}

void on_reshape(int w, int h) { glViewport(0, 0, w, h); }

void on_key(unsigned char key, int, int) {
  if (key == 27) std::exit(0);
}

void on_idle() {
  if (glutGetWindow() != window) glutSetWindow(window);
  glutPostRedisplay();
}

}  // namespace

int main(int argc, char **argv) {
  glutInit(&argc, argv);
  const char *idle = argc > 1 ? argv[1] : "toolkit";
  if (std::strcmp(idle, "toolkit") != 0 && std::strcmp(idle, "glut") != 0 &&
      std::strcmp(idle, "none") != 0) {
    std::fprintf(stderr, "usage: %s [toolkit|glut|none]\n", argv[0]);
    return 2;
  }
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(300, 200);
  glutInitWindowPosition(100, 100);
  window = glutCreateWindow(argv[0]);
  glutDisplayFunc(on_display);
  glutReshapeFunc(on_reshape);
  glutKeyboardFunc(on_key);
  GLUI *panel = GLUI_Master.create_glui_subwindow(window, GLUI_SUBWINDOW_BOTTOM);
  panel->set_main_gfx_window(window);
  panel->add_rotation("Rotacao", rotation);
  panel->add_column(0);
  panel->add_translation("Zoom", GLUI_TRANSLATION_Z, &zoom)->set_speed(0.1f);
  if (std::strcmp(idle, "toolkit") == 0)
    GLUI_Master.set_glutIdleFunc(on_idle);
  else if (std::strcmp(idle, "glut") == 0)
    glutIdleFunc(on_idle);
  glutMainLoop();
  return 0;
}
