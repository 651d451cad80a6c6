// GL/glui.h compiles on its own, and makes GLUT visible as GLUI's does.
#include <GL/glui.h>

static_assert(GLUI_SUBWINDOW_BOTTOM == 8 && GLUI_TRANSLATION_Z == 1, "");
[[maybe_unused]] static void (*const glut_visible)(void) = glutPostRedisplay;
