// glut/internal.h, the GLUT adapter's own header, compiles on its own.
#include "glut/internal.h"
