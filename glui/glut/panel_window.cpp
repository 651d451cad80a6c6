// A panel's own GLUT subwindow: opens it and draws it, and turns the events
// GLUT gives it (through callbacks.cpp, which registers the callbacks) into
// core events: GLUT's codes and modifier bits into the core's, and the
// events' times (GLUT's clock, and for a release the window system's where
// the platform has it) into the core's; then posts what the outcome asks
// for. The controls' behaviour is the core's (../core/panel_model.h),
// drawing the renderer's (../gl/render.h), where the window goes
// docking.cpp's.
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

void post_redisplay(int window) {
  if (window <= 0) return;
  current_window_guard guard;
  glutSetWindow(window);
  if (glutGetWindow() == window) glutPostRedisplay();
}

// Draws the panel into its window, which is current, at w x h. One drawing
// covers a size the window has only just been given too, Mesa's software
// rasteriser included (the X11 part draws through a drawable of its own for
// that, whose size Mesa reads at each drawing).
void draw(panel &p, int w, int h) {
  platform_drawing(p.window);
  glViewport(0, 0, w, h);
  glui_gl::draw_panel(p.core, w, h);
  if (!platform_drawn(p.window)) glutSwapBuffers();
  p.stale = false;
  p.drawn_w = w;
  p.drawn_h = h;
}

}  // namespace

void open_panel_window(panel &p) {
  const int mode = glutGet(GLUT_INIT_DISPLAY_MODE);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  p.window = glutCreateSubWindow(p.parent, p.placed.x, p.placed.y, p.placed.w, p.placed.h);
  glutInitDisplayMode(static_cast<unsigned int>(mode));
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

void display(panel &p) {
  if (platform_window_hidden(p.parent)) return;
  const window_size size = platform_window_size();
  if (!p.stale && size.w == p.drawn_w && size.h == p.drawn_h && !platform_pixels_lost(p.window))
    return;
  draw(p, size.w, size.h);
}

void reshaped(panel &, int w, int h) {
  glViewport(0, 0, w, h);
  glutPostRedisplay();
}

void mouse(panel &p, int button, int state, int x, int y) {
  const auto b = button == GLUT_LEFT_BUTTON ? glui_core::mouse_button::left
                                            : glui_core::mouse_button::other;
  if (state == GLUT_DOWN)
    apply(p, p.core.press(b, x, y, current_modifiers()));
  else if (state == GLUT_UP)
    apply(p, p.core.release(b, {glutGet(GLUT_ELAPSED_TIME),
                                platform_recent_motions(p.window, button, x, y)}));
}

void motion(panel &p, int x, int y) {
  platform_motion_handled(p.window);
  apply(p, p.core.motion(x, y, glutGet(GLUT_ELAPSED_TIME)));
}

void keyboard(panel &p, unsigned char c) {
  apply(p, p.core.key_press(key_for_char(c), current_modifiers()));
}

void special(panel &p, int k) {
  apply(p, p.core.key_press(key_for_special(k), current_modifiers()));
}

void apply(panel &p, glui_core::outcome o) {
  if (o.redraw) {
    p.stale = true;
    post_redisplay(p.window);
  }
  if (o.changed >= 0 && o.changed < static_cast<int>(p.controls.size())) {
    post_redisplay(p.main_gfx);
    const control_entry &c = p.controls[o.changed];
    if (c.callback) {
      current_window_guard guard;
      c.callback(c.id);
    }
  }
}

}  // namespace glui_glut
