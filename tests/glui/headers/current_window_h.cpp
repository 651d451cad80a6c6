// glut/current_window.h, the guard of GLUT's current window, compiles on its own.
#include "glut/current_window.h"
