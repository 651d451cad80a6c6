// GL/glui.h compiles on its own, holds GLUI's values for its constants, and
// makes GLUT visible as GLUI's does.
#include <GL/glui.h>

static_assert(GLUI_SUBWINDOW_TOP == 4 && GLUI_SUBWINDOW_BOTTOM == 8 && GLUI_SUBWINDOW_LEFT == 16 &&
                  GLUI_SUBWINDOW_RIGHT == 32,
              "GLUI's placements");
static_assert(GLUI_TRANSLATION_XY == 0 && GLUI_TRANSLATION_Z == 1 && GLUI_TRANSLATION_X == 2 &&
                  GLUI_TRANSLATION_Y == 3,
              "GLUI's translation types");
[[maybe_unused]] static void (*const glut_visible)(void) = glutPostRedisplay;
