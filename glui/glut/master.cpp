// GLUI_Master: the toolkit's one global object. Creates panels as GLUT
// subwindows, docks them in their parent, owns GLUT's idle callback (the
// panels' idle work, then the program's function) and reports the viewport
// area the panels leave free. Event handling of a panel lives in
// panel_window.cpp, the numbers in ../core, drawing in ../gl.
#include <cstdio>
#include <type_traits>

#include "current_window.h"
#include "platform.h"
#include "state.h"

// Constant-initialised, trivially destructible: nothing runs before main
// beyond zeroing a pointer, and nothing is registered to run at exit.
GLUI_Master_Object GLUI_Master;
static_assert(std::is_trivially_destructible<GLUI_Master_Object>::value,
              "GLUI_Master must register nothing at exit");
static_assert((GLUI_Master_Object(), true),
              "GLUI_Master must be constant-initialised");

namespace glui_detail {

namespace {

// Opens the windows of panels made since the last call. GLUT runs its timers
// before it reshapes and draws any window in the same pass of its loop, so a
// timer set when a panel is made opens the panel's window, with the controls
// the program added meanwhile, before its parent's first frame, whatever the
// program's own reshape and idle callbacks do. GLUI_Master.reshape() from
// the parent's reshape callback opens them too, should that come first.
void open_pending_windows(int) {
  master_state &s = GLUI_Master.state();
  s.open_pending = false;
  for (size_t i = 0; i < s.panels.size(); ++i) {
    const panel_state &p = s.panels[i]->state();
    if (p.window <= 0) place_panels(p.parent);
  }
}

bool any_idle_work() {
  for (GLUI *g : GLUI_Master.state().panels)
    if (g->state().core.has_idle_work()) return true;
  return false;
}

void idle_handler() {
  master_state &s = GLUI_Master.state();
  // By index: a control's callback may add panels.
  for (size_t i = 0; i < s.panels.size(); ++i) {
    panel_state &p = s.panels[i]->state();
    if (!p.core.has_idle_work()) continue;
    glutSetWindow(p.window);
    apply(*s.panels[i], p.core.idle_step());
  }
  if (s.idle)
    s.idle();
  else if (!any_idle_work())
    glutIdleFunc(nullptr);  // nothing to do until a ball spins again
}

void (*reshape_func_for(int window))(int, int) {
  for (const auto &entry : GLUI_Master.state().reshape_funcs)
    if (entry.first == window) return entry.second;
  return nullptr;
}

void reshape_handler(int w, int h) {
  GLUI_Master.reshape();
  if (void (*f)(int, int) = reshape_func_for(glutGetWindow())) {
    f(w, h);
    return;
  }
  int x, y, vw, vh;
  GLUI_Master.get_viewport_area(&x, &y, &vw, &vh);
  glViewport(x, y, vw, vh);
}

std::vector<glui_core::docked_panel> docked_in(int parent,
                                               std::vector<GLUI *> *which) {
  std::vector<glui_core::docked_panel> out;
  for (GLUI *g : GLUI_Master.state().panels) {
    const panel_state &p = g->state();
    if (p.parent != parent) continue;
    out.push_back({p.side, p.core.layout().content_w,
                   p.core.layout().content_h});
    if (which) which->push_back(g);
  }
  return out;
}

}  // namespace

window_size current_window_size() {
  // freeglut asks the X server for each of the two, so a resize can land
  // between them: read the height on both sides of the width until the two
  // agree, which gives a width and height of one moment.
  window_size s;
  int h = glutGet(GLUT_WINDOW_HEIGHT);
  do {
    s.h = h;
    s.w = glutGet(GLUT_WINDOW_WIDTH);
    h = glutGet(GLUT_WINDOW_HEIGHT);
  } while (h != s.h);
  return s;
}

bool glut_ready() {
#ifdef GLUT_INIT_STATE
  return glutGet(GLUT_INIT_STATE) != 0;
#else
  return true;  // other GLUTs cannot tell; the program must init first
#endif
}

void refuse(const char *what) { std::fprintf(stderr, "glui: %s\n", what); }

GLUI *panel_for_window(int window) {
  if (window <= 0) return nullptr;
  for (GLUI *g : GLUI_Master.state().panels)
    if (g->state().window == window) return g;
  return nullptr;
}

std::vector<docking> dock_panels(int parent) {
  current_window_guard guard;
  glutSetWindow(parent);
  if (glutGetWindow() != parent) return {};
  std::vector<GLUI *> which;
  const window_size size = current_window_size();
  const auto rects = glui_core::dock(size.w, size.h, docked_in(parent, &which));
  std::vector<docking> out;
  for (size_t i = 0; i < which.size(); ++i) {
    panel_state &p = which[i]->state();
    out.push_back({which[i], !(rects[i] == p.placed)});
    p.placed = rects[i];
  }
  return out;
}

void place_panels(int parent) {
  for (const docking &d : dock_panels(parent)) {
    panel_state &p = d.panel->state();
    if (p.window <= 0) {
      open_panel_window(*d.panel);
    } else if (d.moved) {
      if (platform_place_now(p.window, p.placed)) {
        // Called from the parent's reshape, this comes before the parent's
        // next frame: the panel is whole when the scene first shows at the
        // new size.
        draw_panel_now(*d.panel);
      } else {
        current_window_guard guard;
        glutSetWindow(p.window);
        glutPositionWindow(p.placed.x, p.placed.y);
        glutReshapeWindow(p.placed.w, p.placed.h);
        glutPostRedisplay();
      }
    }
  }
}

void post_redisplay(int window) {
  if (window <= 0) return;
  current_window_guard guard;
  glutSetWindow(window);
  if (glutGetWindow() == window) glutPostRedisplay();
}

void apply(GLUI &panel, glui_core::outcome o) {
  panel_state &p = panel.state();
  if (o.redraw) post_redisplay(p.window);
  if (o.changed >= 0 && o.changed < static_cast<int>(p.controls.size())) {
    post_redisplay(p.main_gfx);
    const control_entry &c = p.controls[o.changed];
    if (c.callback) {
      current_window_guard guard;
      c.callback(c.id);
    }
  }
  master_state &s = GLUI_Master.state();
  if (s.idle_set && !s.idle && panel.state().core.has_idle_work())
    glutIdleFunc(idle_handler);
}

}  // namespace glui_detail

using namespace glui_detail;

glui_detail::master_state &GLUI_Master_Object::state() {
  if (!state_) state_ = new master_state();
  return *state_;
}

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
  current_window_guard guard;
  if (parent_window > 0) glutSetWindow(parent_window);
  if (parent_window <= 0 || glutGetWindow() != parent_window) {
    refuse("create_glui_subwindow: no such parent window");
    return nullptr;
  }

  auto ps = std::make_unique<panel_state>();
  ps->side = glui_core::dock_side::bottom;
  ps->parent = parent_window;
  ps->main_gfx = parent_window;
  GLUI *g = new GLUI(std::move(ps));
  state().panels.push_back(g);

  // The panel's window is opened once its controls are known, at its
  // final size: when GLUT's loop next runs (open_pending_windows).
  dock_panels(parent_window);
  if (!state().open_pending) {
    state().open_pending = true;
    glutTimerFunc(0, open_pending_windows, 0);
  }
  return g;
}

void GLUI_Master_Object::set_glutIdleFunc(void (*f)(void)) {
  if (!glut_ready()) {
    refuse("set_glutIdleFunc: call glutInit first");
    return;
  }
  state().idle = f;
  state().idle_set = true;
  glutIdleFunc(f || any_idle_work() ? idle_handler : nullptr);
}

void GLUI_Master_Object::get_viewport_area(int *x, int *y, int *w, int *h) {
  glui_core::rect area;
  const int window = glut_ready() ? glutGetWindow() : 0;
  if (window > 0) {
    std::vector<glui_core::placed_panel> panels;
    for (GLUI *g : state().panels) {
      const panel_state &p = g->state();
      if (p.parent == window) panels.push_back({p.side, p.placed.w, p.placed.h});
    }
    const window_size size = current_window_size();
    area = glui_core::viewport_area(size.w, size.h, panels);
  }
  if (x) *x = area.x;
  if (y) *y = area.y;
  if (w) *w = area.w;
  if (h) *h = area.h;
}

void GLUI_Master_Object::set_glutReshapeFunc(void (*f)(int, int)) {
  const int window = glut_ready() ? glutGetWindow() : 0;
  if (window <= 0) {
    refuse("set_glutReshapeFunc: no current window");
    return;
  }
  auto &funcs = state().reshape_funcs;
  bool found = false;
  for (auto &entry : funcs)
    if (entry.first == window) entry.second = f, found = true;
  if (!found) funcs.emplace_back(window, f);
  glutReshapeFunc(reshape_handler);
}

void GLUI_Master_Object::reshape() {
  const int window = glut_ready() ? glutGetWindow() : 0;
  if (window > 0) place_panels(window);
}
