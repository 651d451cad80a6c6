// Control-panel set-up. From here on the toolkit alone writes user_rotation
// and user_offset[2], and asks for the scene's redisplay after each change.
#include "control_panel.h"

#include <GL/glui.h>

#include "view_state.h"

void create_control_panel() {
  control_panel = GLUI_Master.create_glui_subwindow(scene_window, GLUI_SUBWINDOW_BOTTOM);
  control_panel->set_main_gfx_window(scene_window);

  GLUI_Rotation *ball = control_panel->add_rotation("Rotacao", user_rotation, -1, GLUI_CB());
  // Damping 0: a flicked ball keeps turning at the same rate.
  ball->set_spin(1.0);

  control_panel->add_column(0);

  GLUI_Translation *zoom = control_panel->add_translation(
      "Zoom", GLUI_TRANSLATION_Z, &user_offset[2], -1, GLUI_CB());
  zoom->set_speed(0.02);
}
