// A GLUT program that uses the toolkit the way many GLUI programs do: its
// reshape callback goes straight to GLUT and never calls
// GLUI_Master.reshape(), and its idle callback is handed to the toolkit. A
// 300x200 window cleared to blue, with a bottom panel holding a ball and a
// Z translation. Esc ends it.
#include <GL/glui.h>

#include <cstdlib>

namespace {

float rotation[16];
float zoom = 0;
int window = 0;

void on_display() {
  glClearColor(0, 0, 1, 1);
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
  panel->add_translation("Zoom", GLUI_TRANSLATION_Z, &zoom);
  GLUI_Master.set_glutIdleFunc(on_idle);
  glutMainLoop();
  return 0;
}
