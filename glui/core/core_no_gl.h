// Forced into every source file of glui_core (see CMakeLists.txt here): each
// name below is declared or defined by one header family the core must not
// include, so that including one, directly or through another header, stops
// the build with "attempt to use poisoned ...":
//   GL/gl.h       glBegin, glEnable (and PFNGLBLENDCOLORPROC of the
//                 GL/glext.h it brings)
//   GL/glu.h      gluPerspective
//   GLUT's        glutInit, glutSwapBuffers (GL/glut.h, GL/freeglut.h,
//                 GLUT/glut.h)
//   GL/glx.h      glXGetCurrentDisplay
//   X11/Xlib.h    XOpenDisplay
//   X11/X.h       X_PROTOCOL
//   X11/keysym.h  XK_VoidSymbol
//   X11/Xproto.h  X_CreateWindow (X's protocol header, which Xlibint.h brings)
// tests/glui/core_no_gl_check.cmake checks that each of these headers is
// stopped. The core stays free of window-system code.
#pragma GCC poison glBegin glEnable PFNGLBLENDCOLORPROC gluPerspective glutInit glutSwapBuffers
#pragma GCC poison glXGetCurrentDisplay XOpenDisplay X_PROTOCOL XK_VoidSymbol X_CreateWindow
