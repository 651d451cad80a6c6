// A scoped guard for GLUT's current window, which is hidden global state:
// the toolkit takes one wherever it works outside its own callbacks, so that
// the program finds the window it had current when the call returns.
#ifndef GLUI_GLUT_CURRENT_WINDOW_H
#define GLUI_GLUT_CURRENT_WINDOW_H

#include "graphics_libs.h"

namespace glui_glut {

class current_window_guard {
 public:
  current_window_guard() : saved_(glutGetWindow()) {}
  ~current_window_guard() {
    if (saved_ > 0 && glutGetWindow() != saved_) glutSetWindow(saved_);
  }
  current_window_guard(const current_window_guard &) = delete;
  current_window_guard &operator=(const current_window_guard &) = delete;

 private:
  int saved_;
};

}  // namespace glui_glut

#endif
