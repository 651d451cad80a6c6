// GLUI's interface (GL/glui.h) on GLUT: every method it declares, each of
// them checking what the program passed and handing the work on, to
// callbacks.cpp for what is registered with GLUT (new panels, idle,
// reshapes), to docking.cpp for a panel's controls and the free area, to
// the core for controls, to panel_window.cpp for what a control's change
// asks.
#include <cstdio>
#include <string>
#include <type_traits>

#include "current_window.h"
#include "gl/render.h"
#include "internal.h"

GLUI_Master_Object GLUI_Master;
static_assert(std::is_trivially_destructible<GLUI_Master_Object>::value,
              "GLUI_Master must register nothing at exit");
static_assert((GLUI_Master_Object(), true),
              "GLUI_Master must be constant-initialised");

using glui_glut::panel_of;

namespace {

// True once glutInit has run (GLUT calls before it end the process).
bool glut_ready() {
#ifdef GLUT_INIT_STATE
  return glutGet(GLUT_INIT_STATE) != 0;
#else
  return true;  // other GLUTs cannot tell; the program must init first
#endif
}

void refuse(const char *what) { std::fprintf(stderr, "glui: %s\n", what); }

int current_window() { return glut_ready() ? glutGetWindow() : 0; }

template <class Handle>
Handle *keep(GLUI &panel, Handle *handle, int id, GLUI_CB callback) {
  glui_glut::add_control(panel_of(panel), std::unique_ptr<GLUI_Control>(handle), id, callback);
  return handle;
}

}  // namespace

GLUI *GLUI_Master_Object::create_glui_subwindow(int parent_window,
                                                long flags) {
  const long sides = GLUI_SUBWINDOW_TOP | GLUI_SUBWINDOW_BOTTOM |
                     GLUI_SUBWINDOW_LEFT | GLUI_SUBWINDOW_RIGHT;
  if ((flags & sides) != GLUI_SUBWINDOW_BOTTOM) {
    refuse("create_glui_subwindow: only GLUI_SUBWINDOW_BOTTOM is supported");
    return nullptr;
  }
  if (!glut_ready()) {
    refuse("create_glui_subwindow: call glutInit first");
    return nullptr;
  }
  glui_glut::current_window_guard guard;
  if (parent_window > 0) glutSetWindow(parent_window);
  if (parent_window <= 0 || glutGetWindow() != parent_window) {
    refuse("create_glui_subwindow: no such parent window");
    return nullptr;
  }
  return glui_glut::create_panel(parent_window);
}

void GLUI_Master_Object::set_glutIdleFunc(void (*f)(void)) {
  if (!glut_ready()) {
    refuse("set_glutIdleFunc: call glutInit first");
    return;
  }
  glui_glut::set_program_idle(f);
}

void GLUI_Master_Object::get_viewport_area(int *x, int *y, int *w, int *h) {
  const glui_core::rect area =
      current_window() > 0 ? glui_glut::viewport_area() : glui_core::rect{};
  if (x) *x = area.x;
  if (y) *y = area.y;
  if (w) *w = area.w;
  if (h) *h = area.h;
}

void GLUI_Master_Object::set_glutReshapeFunc(void (*f)(int, int)) {
  if (current_window() <= 0) {
    refuse("set_glutReshapeFunc: no current window");
    return;
  }
  glui_glut::set_program_reshape(f);
}

void GLUI_Master_Object::reshape() {
  if (const int window = current_window()) glui_glut::reshape_panels(window);
}

void GLUI::set_main_gfx_window(int window_id) {
  panel_of(*this).main_gfx = window_id;
}

GLUI_Rotation *GLUI::add_rotation(const char *name, float *live_var, int id,
                                  GLUI_CB callback) {
  const std::string label = name ? name : "";
  const int i = panel_of(*this).core.add_rotation(
      label, glui_gl::label_width(label), live_var);
  return keep(*this, new GLUI_Rotation(this, i), id, callback);
}

void GLUI::add_column(int draw_bar) {
  panel_of(*this).core.add_column(draw_bar != 0);
}

GLUI_Translation *GLUI::add_translation(const char *name, int trans_type,
                                        float *live_var, int id,
                                        GLUI_CB callback) {
  if (trans_type != GLUI_TRANSLATION_Z) {
    refuse("add_translation: only GLUI_TRANSLATION_Z is supported");
    return nullptr;
  }
  const std::string label = name ? name : "";
  const int i = panel_of(*this).core.add_translation_z(
      label, glui_gl::label_width(label), live_var);
  return keep(*this, new GLUI_Translation(this, i), id, callback);
}

void GLUI_Rotation::set_spin(float damp_factor) {
  panel_of(*panel_).core.set_spin(index_, damp_factor);
}

void GLUI_Rotation::reset() {
  glui_glut::current_window_guard guard;
  glui_glut::panel &p = panel_of(*panel_);
  glui_glut::apply(p, p.core.reset(index_));
}

void GLUI_Translation::set_speed(float s) {
  panel_of(*panel_).core.set_speed(index_, s);
}
