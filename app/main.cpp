// Start-up: the window, its callbacks, the control panel, the idle callback
// and the render state, in that order, then GLUT's main loop for good.
#include <GL/glui.h>

#include "callbacks.h"
#include "control_panel.h"
#include "scene/frame.h"
#include "scene/render_state.h"
#include "view_state.h"

int main(int argc, char **argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(500, 500);
  glutInitWindowPosition(200, 200);
  scene_window = glutCreateWindow(argv[0]);

  glutDisplayFunc(on_display);
  glutReshapeFunc(on_reshape);
  glutKeyboardFunc(on_key);
  glutMouseFunc(on_mouse);
  glutMotionFunc(on_motion);
  glutPassiveMotionFunc(on_passive_motion);

  create_control_panel();
  GLUI_Master.set_glutIdleFunc(on_idle);

  init_render_state();
  glutMainLoop();
  return 0;
}
