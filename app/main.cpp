// The viewer: start-up, then GLUT's main loop for the rest of the process.
#include "graphics_libs.h"

#include "startup.h"

int main(int argc, char **argv) {
  start_viewer(&argc, argv);
  glutMainLoop();
  return 0;
}
