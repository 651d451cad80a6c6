// A panel's own GLUT subwindow: opens it, draws it, and holds its GLUT
// callbacks, which turn GLUT's events, modifier bits and clock into core
// events and post what the outcome asks for. The controls' behaviour is the
// core's (../core/panel_model.h), drawing the renderer's (../gl/render.h),
// where the window goes and the idle work docking.cpp's.
#include "gl/render.h"
#include "current_window.h"
#include "internal.h"
#include "platform.h"

namespace glui_glut {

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

panel *panel_for_window(int window) {
  if (window <= 0) return nullptr;
  for (panel *p : master().panels)
    if (p->window == window) return p;
  return nullptr;
}

void post_redisplay(int window) {
  if (window <= 0) return;
  current_window_guard guard;
  glutSetWindow(window);
  if (glutGetWindow() == window) glutPostRedisplay();
}

// Draws the panel into its window, which is current, at w x h. One drawing
// covers a size the window has only just been given too, Mesa's software
// rasteriser included.
void draw(panel &p, int w, int h) {
  glViewport(0, 0, w, h);
  glui_gl::draw_panel(p.core, w, h);
  glutSwapBuffers();
}

void on_display() {
  if (panel *p = panel_for_window(glutGetWindow())) {
    const window_size size = platform_window_size();
    draw(*p, size.w, size.h);
  }
}

void on_reshape(int w, int h) {
  glViewport(0, 0, w, h);
  glutPostRedisplay();
}

void on_mouse(int button, int state, int x, int y) {
  panel *p = panel_for_window(glutGetWindow());
  if (!p) return;
  const auto b = button == GLUT_LEFT_BUTTON ? glui_core::mouse_button::left
                                            : glui_core::mouse_button::other;
  if (state == GLUT_DOWN)
    apply(*p, p->core.press(b, x, y, current_modifiers()));
  else if (state == GLUT_UP)
    apply(*p, p->core.release(b, now()));
}

void on_motion(int x, int y) {
  if (panel *p = panel_for_window(glutGetWindow()))
    apply(*p, p->core.motion(x, y, now()));
}

void on_keyboard(unsigned char c, int, int) {
  if (panel *p = panel_for_window(glutGetWindow()))
    apply(*p, p->core.key_press(key_for_char(c), current_modifiers()));
}

void on_special(int k, int, int) {
  if (panel *p = panel_for_window(glutGetWindow()))
    apply(*p, p->core.key_press(key_for_special(k), current_modifiers()));
}

}  // namespace

void open_panel_window(panel &p) {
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

void draw_panel_now(panel &p) {
  if (p.window <= 0) return;
  current_window_guard guard;
  glutSetWindow(p.window);
  draw(p, p.placed.w, p.placed.h);
}

void apply(panel &p, glui_core::outcome o) {
  if (o.redraw) post_redisplay(p.window);
  if (o.changed >= 0 && o.changed < static_cast<int>(p.controls.size())) {
    post_redisplay(p.main_gfx);
    const control_entry &c = p.controls[o.changed];
    if (c.callback) {
      current_window_guard guard;
      c.callback(c.id);
    }
  }
  const master_state &s = master();
  if (s.idle_handler && !s.idle && p.core.has_idle_work())
    glutIdleFunc(s.idle_handler);
}

}  // namespace glui_glut
