// Where panels go and when their windows open: docks each panel in its
// parent, opens its subwindow before the parent's first frame, re-places it
// when the parent is reshaped, reports the area the panels leave free, and
// runs GLUT's idle callback (the panels' idle work, then the program's
// function). A panel's window and its events are panel_window.cpp's, the
// numbers ../core's.
#include "current_window.h"
#include "internal.h"
#include "platform.h"

namespace glui_glut {

namespace {

std::vector<glui_core::docked_panel> docked_in(int parent,
                                               std::vector<panel *> &which) {
  std::vector<glui_core::docked_panel> out;
  for (panel *p : master().panels) {
    if (p->parent != parent) continue;
    out.push_back({p->side, p->core.layout().content_w,
                   p->core.layout().content_h});
    which.push_back(p);
  }
  return out;
}

// Works out where every panel docked in `parent` goes at the parent's size,
// without touching their windows; says of each whether its place changed.
struct docking {
  panel *p;
  bool moved;
};
std::vector<docking> dock_panels(int parent) {
  current_window_guard guard;
  glutSetWindow(parent);
  if (glutGetWindow() != parent) return {};
  std::vector<panel *> which;
  const window_size size = platform_window_size();
  const auto rects = glui_core::dock(size.w, size.h, docked_in(parent, which));
  std::vector<docking> out;
  for (size_t i = 0; i < which.size(); ++i) {
    out.push_back({which[i], !(rects[i] == which[i]->placed)});
    which[i]->placed = rects[i];
  }
  return out;
}

// Opens the windows of panels made since the last call. GLUT runs its timers
// before it reshapes and draws any window in the same pass of its loop, so a
// timer set when a panel is made opens the panel's window, with the controls
// the program added meanwhile, before its parent's first frame, whatever the
// program's own reshape and idle callbacks do. GLUI_Master.reshape() from
// the parent's reshape callback opens them too, should that come first.
void open_pending_windows(int) {
  master_state &s = master();
  s.open_pending = false;
  for (size_t i = 0; i < s.panels.size(); ++i)
    if (s.panels[i]->window <= 0) place_panels(s.panels[i]->parent);
}

bool any_idle_work() {
  for (const panel *p : master().panels)
    if (p->core.has_idle_work()) return true;
  return false;
}

void idle_handler() {
  master_state &s = master();
  // By index: a control's callback may add panels.
  for (size_t i = 0; i < s.panels.size(); ++i) {
    panel &p = *s.panels[i];
    if (!p.core.has_idle_work()) continue;
    glutSetWindow(p.window);
    apply(p, p.core.idle_step());
  }
  if (s.idle)
    s.idle();
  else if (!any_idle_work())
    glutIdleFunc(nullptr);  // nothing to do until a ball spins again
}

void (*reshape_func_for(int window))(int, int) {
  for (const auto &entry : master().reshape_funcs)
    if (entry.first == window) return entry.second;
  return nullptr;
}

void reshape_handler(int w, int h) {
  place_panels(glutGetWindow());
  if (void (*f)(int, int) = reshape_func_for(glutGetWindow())) {
    f(w, h);
    return;
  }
  const glui_core::rect area = viewport_area();
  glViewport(area.x, area.y, area.w, area.h);
}

}  // namespace

panel *create_panel(int parent) {
  master_state &s = master();
  panel *p = new panel();
  p->side = glui_core::dock_side::bottom;
  p->parent = parent;
  p->main_gfx = parent;
  s.panels.push_back(p);
  // The panel's window is opened once its controls are known, at its
  // final size: when GLUT's loop next runs (open_pending_windows).
  dock_panels(parent);
  if (!s.open_pending) {
    s.open_pending = true;
    glutTimerFunc(0, open_pending_windows, 0);
  }
  return p;
}

void add_control(panel &p, std::unique_ptr<GLUI_Control> handle, int id,
                 GLUI_CB callback) {
  p.controls.push_back({id, callback, std::move(handle)});
  if (p.window > 0)
    place_panels(p.parent);
  else
    dock_panels(p.parent);
}

void place_panels(int parent) {
  for (const docking &d : dock_panels(parent)) {
    panel &p = *d.p;
    if (p.window <= 0) {
      open_panel_window(p);
    } else if (d.moved) {
      if (platform_place_now(p.window, p.placed)) {
        // Called from the parent's reshape, this comes before the parent's
        // next frame: the panel is whole when the scene first shows at the
        // new size.
        draw_panel_now(p);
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

glui_core::rect viewport_area() {
  const int window = glutGetWindow();
  if (window <= 0) return {};
  std::vector<glui_core::placed_panel> panels;
  for (const panel *p : master().panels)
    if (p->parent == window) panels.push_back({p->side, p->placed.w, p->placed.h});
  const window_size size = platform_window_size();
  return glui_core::viewport_area(size.w, size.h, panels);
}

void set_program_idle(void (*f)()) {
  master_state &s = master();
  s.idle = f;
  s.idle_handler = idle_handler;
  glutIdleFunc(f || any_idle_work() ? idle_handler : nullptr);
}

void set_program_reshape(void (*f)(int, int)) {
  const int window = glutGetWindow();
  auto &funcs = master().reshape_funcs;
  bool found = false;
  for (auto &entry : funcs)
    if (entry.first == window) entry.second = f, found = true;
  if (!found) funcs.emplace_back(window, f);
  glutReshapeFunc(reshape_handler);
}

}  // namespace glui_glut
