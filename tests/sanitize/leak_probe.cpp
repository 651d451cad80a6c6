// The viewer as it starts, drawing ten frames and then ending as Esc ends it
// (exit(0), GLUT's window and the panel still open). Given the argument
// "leak", each frame also drops a block of ours, allocated in planted_leak.
// For the sanitized build's planted_leak test.
//   leak_probe [leak]
#include "graphics_libs.h"

#include <cstdlib>
#include <cstring>

#include "scene/frame.h"
#include "startup.h"
#include "view_state.h"

namespace {

bool leak = false;
int frames = 0;

// The block's address escapes (so no compiler drops the allocation) but is
// kept nowhere: once the frame ends, nothing refers to it.
__attribute__((noinline)) void planted_leak() {
  int *block = new int[16];
  block[0] = frames;
  asm volatile("" : : "r"(block) : "memory");
}

void display() {
  if (leak) planted_leak();
  on_display();
  if (++frames == 10) std::exit(0);
}

}  // namespace

int main(int argc, char **argv) {
  start_viewer(&argc, argv);
  leak = argc > 1 && std::strcmp(argv[1], "leak") == 0;
  glutSetWindow(scene_window);
  glutDisplayFunc(display);
  glutMainLoop();
  return 0;
}
