// glut/platform.h, the window-system seam, compiles on its own.
#include "glut/platform.h"
