/* Preloaded into a program to stand for a GLUT that draws through something
   other than GLX (EGL, say): glXGetCurrentDisplay finds no GLX display. */
#include <stddef.h>

struct _XDisplay;

struct _XDisplay *glXGetCurrentDisplay(void) { return NULL; }
