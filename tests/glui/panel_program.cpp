// A GLUT program that uses the toolkit the way GLUI programs commonly do,
// for the toolkit's window tests and its look: a 300x200 window with a bottom panel
// holding a ball (spinning once flicked) and a Z translation ("Zoom", 0.1 a
// pixel). Its first argument says how it idles and reshapes:
//   toolkit   an idle function handed to the toolkit (set_glutIdleFunc)
//   glut      an idle function of its own, registered with GLUT
//   none      no idle function at all; it draws only when asked to
//   null      a null idle function handed to the toolkit
//   reshape   as toolkit, with its reshape callback handed to the toolkit
//             (set_glutReshapeFunc); the callback also prints the size it
//             was given and where the panel's window is then, a line each
//             call: "reshaped 400x300, panel at 0,220"
//   bar       as toolkit, with a separator bar between the two columns
//             (add_column(1))
//   gfx       as none, with a subwindow of its own (60x40 at 20,20) as the
//             panel's main gfx window, which clears to green with as much
//             red as a quarter of the zoom value
//   sides F.. asks for a panel with each of the flags F (numbers) in turn,
//             saying "side F: a panel" or "side F: no panel" after each
//             call, and ends
// Except with `reshape`, its reshape callback goes straight to GLUT and never
// calls GLUI_Master.reshape(). It clears to blue, with as much red as the
// zoom value (0 to 1) and as much green as the ball has turned the z axis
// toward x (the sine of the angle), so a drag of either control shows. Esc
// ends it.
#include <GL/glui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

float rotation[16];
float zoom = 0;
int window = 0;

void on_display() {
  glClearColor(std::clamp(zoom, 0.0f, 1.0f), std::fabs(rotation[8]), 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
}

void on_reshape(int w, int h) { glViewport(0, 0, w, h); }

void on_gfx_display() {
  glClearColor(std::clamp(zoom / 4, 0.0f, 1.0f), 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
}

// The panel's window is the second GLUT window of the program, the first
// subwindow of its own; GLUT reads a subwindow's place from the X server,
// relative to its parent.
void on_forwarded_reshape(int w, int h) {
  on_reshape(w, h);
  if (glutGet(GLUT_WINDOW_NUM_CHILDREN) > 0) {
    glutSetWindow(window + 1);
    const int x = glutGet(GLUT_WINDOW_X), y = glutGet(GLUT_WINDOW_Y);
    glutSetWindow(window);
    std::printf("reshaped %dx%d, panel at %d,%d\n", w, h, x, y);
  } else {
    std::printf("reshaped %dx%d, no panel\n", w, h);
  }
  std::fflush(stdout);
}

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
  const std::string mode = argc > 1 ? argv[1] : "toolkit";
  if (mode != "toolkit" && mode != "glut" && mode != "none" && mode != "null" &&
      mode != "reshape" && mode != "bar" && mode != "gfx" && mode != "sides") {
    std::fprintf(stderr, "usage: %s [toolkit|glut|none|null|reshape|bar|gfx|sides F...]\n", argv[0]);
    return 2;
  }
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(300, 200);
  glutInitWindowPosition(100, 100);
  window = glutCreateWindow(argv[0]);
  glutDisplayFunc(on_display);
  glutReshapeFunc(on_reshape);
  glutKeyboardFunc(on_key);
  if (mode == "sides") {
    for (int i = 2; i < argc; ++i) {
      const long flags = std::strtol(argv[i], nullptr, 10);
      const bool made = GLUI_Master.create_glui_subwindow(window, flags) != nullptr;
      std::printf("side %ld: %s\n", flags, made ? "a panel" : "no panel");
      std::fflush(stdout);
    }
    return 0;
  }
  GLUI *panel = GLUI_Master.create_glui_subwindow(window, GLUI_SUBWINDOW_BOTTOM);
  panel->set_main_gfx_window(window);
  if (mode == "gfx") {
    panel->set_main_gfx_window(glutCreateSubWindow(window, 20, 20, 60, 40));
    glutDisplayFunc(on_gfx_display);
    glutSetWindow(window);
  }
  panel->add_rotation("Rotacao", rotation)->set_spin(1.0f);
  panel->add_column(mode == "bar");
  panel->add_translation("Zoom", GLUI_TRANSLATION_Z, &zoom)->set_speed(0.1f);
  if (mode == "toolkit" || mode == "reshape" || mode == "bar")
    GLUI_Master.set_glutIdleFunc(on_idle);
  else if (mode == "glut")
    glutIdleFunc(on_idle);
  else if (mode == "null")
    GLUI_Master.set_glutIdleFunc(nullptr);
  if (mode == "reshape") GLUI_Master.set_glutReshapeFunc(on_forwarded_reshape);
  glutMainLoop();
  return 0;
}
