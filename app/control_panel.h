// The control panel: the "Rotacao" ball and the "Zoom" control, bound to the
// shared view state.
#ifndef APP_CONTROL_PANEL_H
#define APP_CONTROL_PANEL_H

// Creates the panel along the bottom of scene_window and populates it.
// Returns with the window that was current before it.
void create_control_panel();

#endif
