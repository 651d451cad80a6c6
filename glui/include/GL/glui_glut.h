// GLUT's header for the platform, and with it GL's and GLU's: Apple's GLUT
// framework on macOS, freeglut's own header where freeglut is installed
// (freeglut on Windows installs only GL/freeglut.h), else the classic
// GL/glut.h. Code of this project includes this instead of any GLUT, GL or
// GLU header, so that no file has to know which one the platform has.
#ifndef GLUI_GLUT_H
#define GLUI_GLUT_H

#if __has_include(<GL/freeglut.h>)
#include <GL/freeglut.h>
#elif defined(__APPLE__) && __has_include(<GLUT/glut.h>)
#include <GLUT/glut.h>
#else
#include <GL/glut.h>
#endif

#endif
