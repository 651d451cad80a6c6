// Forced into every source file of glui_core (see CMakeLists.txt): any GL,
// GLU, GLUT, GLX or Xlib header included after it, directly or through
// another header, declares one of these names and so stops the build with
// "attempt to use poisoned ...". The core stays free of window-system code.
#pragma GCC poison glBegin glEnable gluPerspective glutInit glutSwapBuffers glXGetCurrentDisplay XOpenDisplay
