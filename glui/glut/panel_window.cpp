// A panel on the GLUT side: GLUI's panel and control methods, and the
// panel subwindow's own GLUT callbacks, which turn GLUT's events, modifier
// bits and clock into core events and post what the outcome asks for. The
// controls' behaviour is the core's (../core/panel_model.h), drawing the
// renderer's (../gl/render.h), docking and idle master.cpp's.
#include <string>

#include "gl/render.h"
#include "current_window.h"
#include "platform.h"
#include "state.h"

using namespace glui_detail;

namespace {

glui_core::modifiers current_modifiers() {
  const int m = glutGetModifiers();
  glui_core::modifiers out;
  out.shift = (m & GLUT_ACTIVE_SHIFT) != 0;
  out.ctrl = (m & GLUT_ACTIVE_CTRL) != 0;
  out.alt = (m & GLUT_ACTIVE_ALT) != 0;
  return out;
}

glui_core::time_ms now() { return glutGet(GLUT_ELAPSED_TIME); }

glui_core::key key_for_char(unsigned char c) {
  switch (c) {
    case '\t': return glui_core::key::tab;
    case ' ': return glui_core::key::space;
    default: return glui_core::key::other;
  }
}

glui_core::key key_for_special(int k) {
  switch (k) {
    case GLUT_KEY_LEFT: return glui_core::key::left;
    case GLUT_KEY_RIGHT: return glui_core::key::right;
    case GLUT_KEY_UP: return glui_core::key::up;
    case GLUT_KEY_DOWN: return glui_core::key::down;
    default: return glui_core::key::other;
  }
}

void draw(panel_state &p, int w, int h) {
  // Some GL drivers (Mesa's software rasteriser among them) take a window's
  // new size only after the next buffer swap, so the first frame at a new
  // size may cover the old size only: then it is drawn once more, at once.
  const int times = w != p.drawn_w || h != p.drawn_h ? 2 : 1;
  for (int i = 0; i < times; ++i) {
    glViewport(0, 0, w, h);
    glui_gl::draw_panel(p.core, w, h);
    glutSwapBuffers();
  }
  p.drawn_w = w;
  p.drawn_h = h;
}

void on_display() {
  if (GLUI *g = panel_for_window(glutGetWindow())) {
    const window_size size = current_window_size();
    draw(g->state(), size.w, size.h);
  }
}

void on_reshape(int w, int h) {
  glViewport(0, 0, w, h);
  glutPostRedisplay();
}

void on_mouse(int button, int state, int x, int y) {
  GLUI *g = panel_for_window(glutGetWindow());
  if (!g) return;
  const auto b = button == GLUT_LEFT_BUTTON ? glui_core::mouse_button::left
                                            : glui_core::mouse_button::other;
  glui_core::panel &core = g->state().core;
  if (state == GLUT_DOWN)
    apply(*g, core.press(b, x, y, current_modifiers()));
  else if (state == GLUT_UP)
    apply(*g, core.release(b, now()));
}

void on_motion(int x, int y) {
  if (GLUI *g = panel_for_window(glutGetWindow()))
    apply(*g, g->state().core.motion(x, y, now()));
}

void on_keyboard(unsigned char c, int, int) {
  if (GLUI *g = panel_for_window(glutGetWindow()))
    apply(*g, g->state().core.key_press(key_for_char(c), current_modifiers()));
}

void on_special(int k, int, int) {
  if (GLUI *g = panel_for_window(glutGetWindow()))
    apply(*g, g->state().core.key_press(key_for_special(k),
                                        current_modifiers()));
}

int label_width(const std::string &label) {
  return glutBitmapLength(
      GLUT_BITMAP_HELVETICA_12,
      reinterpret_cast<const unsigned char *>(label.c_str()));
}

// Keeps a new control's handle, id and callback, and re-docks the panel at
// the size its controls now need (its window, once open, goes there too).
template <class Handle>
Handle *keep(panel_state &p, Handle *handle, int id, GLUI_CB callback) {
  p.controls.push_back({id, callback, std::unique_ptr<GLUI_Control>(handle)});
  if (p.window > 0)
    place_panels(p.parent);
  else
    dock_panels(p.parent);
  return handle;
}

}  // namespace

namespace glui_detail {

void open_panel_window(GLUI &panel) {
  panel_state &p = panel.state();
  current_window_guard guard;
  const int mode = glutGet(GLUT_INIT_DISPLAY_MODE);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  p.window = glutCreateSubWindow(p.parent, p.placed.x, p.placed.y, p.placed.w, p.placed.h);
  glutInitDisplayMode(static_cast<unsigned int>(mode));
  glutDisplayFunc(on_display);
  glutReshapeFunc(on_reshape);
  glutMouseFunc(on_mouse);
  glutMotionFunc(on_motion);
  glutKeyboardFunc(on_keyboard);
  glutSpecialFunc(on_special);
  platform_panel_created(p.window);
  // Drawn now rather than at GLUT's next pass: the parent may be drawn first
  // in that pass, which would show it with an empty strip.
  draw(p, p.placed.w, p.placed.h);
}

void draw_panel_now(GLUI &panel) {
  panel_state &p = panel.state();
  if (p.window <= 0) return;
  current_window_guard guard;
  glutSetWindow(p.window);
  draw(p, p.placed.w, p.placed.h);
}

}  // namespace glui_detail

GLUI::GLUI(std::unique_ptr<glui_detail::panel_state> state)
    : state_(std::move(state)) {}

GLUI::~GLUI() = default;

void GLUI::set_main_gfx_window(int window_id) { state_->main_gfx = window_id; }

GLUI_Rotation *GLUI::add_rotation(const char *name, float *live_var, int id,
                                  GLUI_CB callback) {
  const std::string label = name ? name : "";
  const int i = state_->core.add_rotation(label, label_width(label), live_var);
  return keep(*state_, new GLUI_Rotation(this, i), id, callback);
}

void GLUI::add_column(int draw_bar) {
  state_->core.add_column(draw_bar != 0);
}

GLUI_Translation *GLUI::add_translation(const char *name, int trans_type,
                                        float *live_var, int id,
                                        GLUI_CB callback) {
  if (trans_type != GLUI_TRANSLATION_Z) {
    refuse("add_translation: only GLUI_TRANSLATION_Z is supported");
    return nullptr;
  }
  const std::string label = name ? name : "";
  const int i =
      state_->core.add_translation_z(label, label_width(label), live_var);
  return keep(*state_, new GLUI_Translation(this, i), id, callback);
}

void GLUI_Rotation::set_spin(float damp_factor) {
  panel_->state().core.set_spin(index_, damp_factor);
}

void GLUI_Rotation::reset() {
  current_window_guard guard;
  apply(*panel_, panel_->state().core.reset(index_));
}

void GLUI_Translation::set_speed(float s) {
  panel_->state().core.set_speed(index_, s);
}
