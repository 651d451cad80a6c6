// Definitions of the shared view state declared in view_state.h.
#include "view_state.h"

int scene_window = 0;
GLUI *control_panel = nullptr;
float user_rotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float user_offset[3] = {0, 0, 0};
float view_aspect = 0;
float light_position[4] = {0, 0, 0, 1};
