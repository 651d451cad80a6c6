// Forced into every source file of glui_core (see core/CMakeLists.txt): any
// GL, GLU, GLUT, GLX or X11 header included after it, directly or through
// another header, declares or defines one of these names and so stops the
// build with "attempt to use poisoned ...". The core stays free of
// window-system code.
#pragma GCC poison glBegin glEnable PFNGLBLENDCOLORPROC gluPerspective glutInit glutSwapBuffers
#pragma GCC poison glXGetCurrentDisplay XOpenDisplay X_PROTOCOL XK_VoidSymbol
