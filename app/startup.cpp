// Start-up of the viewer, in the order its pieces depend on each other.
#include "startup.h"

#include <GL/glui.h>

#include "callbacks.h"
#include "control_panel.h"
#include "frame.h"
#include "render_state.h"
#include "view_state.h"

void start_viewer(int *argc, char **argv) {
  glutInit(argc, argv);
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

  // The toolkit returns with scene_window current, where the render state
  // must land.
  create_control_panel();
  GLUI_Master.set_glutIdleFunc(on_idle);

  init_render_state();
}
