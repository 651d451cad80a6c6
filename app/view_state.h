// The viewer's shared view state: the program-wide variables that the window
// callbacks, the control panel and the frame renderer read and write. All of
// them are touched only on the thread that runs GLUT's main loop.
#ifndef APP_VIEW_STATE_H
#define APP_VIEW_STATE_H

class GLUI;

// GLUT identifier of the top-level window; set once at start-up.
extern int scene_window;
// The control panel along the window's bottom edge; set once at start-up.
extern GLUI *control_panel;
// The "Rotacao" ball's rotation: a 4x4 matrix, column-major, identity at start.
extern float user_rotation[16];
// Added to the scene's position every frame; element 2 is the "Zoom" value
// (applied with its sign flipped, so a larger value pushes the scene away).
extern float user_offset[3];
// Width over height of the scene's viewport; 0 until the first reshape.
extern float view_aspect;
// Homogeneous position of light 0; w stays 1 so the light is positional.
extern float light_position[4];

#endif
