// GLUT's header, and with it GL's and GLU's: the one that belongs to the GLUT
// library the build links (it defines VIEWER_GLUT_FREEGLUT, _APPLE or
// _CLASSIC through the graphics_libs target). Code of this project includes
// this instead of any GLUT, GL or GLU header.
#ifndef GRAPHICS_LIBS_H
#define GRAPHICS_LIBS_H

#if defined(VIEWER_GLUT_FREEGLUT)
#include <GL/freeglut.h>
#elif defined(VIEWER_GLUT_APPLE)
#include <GLUT/glut.h>
#elif defined(VIEWER_GLUT_CLASSIC)
#include <GL/glut.h>
#else
#error "graphics_libs.h: no GLUT chosen; link the graphics_libs target, which says which GLUT header to use"
#endif

#endif
