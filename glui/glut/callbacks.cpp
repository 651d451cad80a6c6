// Everything the toolkit registers with GLUT, and nothing else does: the
// 0-ms timer that opens new panels' windows, the parent's reshape callback
// that re-places its panels before the program's function, GLUT's idle
// callback (the panels' idle work, then the program's function) and each
// panel window's own callbacks. Each hands its work down, to docking.cpp
// for where panels go and to panel_window.cpp for a panel's window and its
// events; after each event it keeps GLUT's idle callback running while a
// panel has idle work. While every window holding a panel is hidden, the
// idle passes come no faster than they did while shown.
#include <chrono>

#include "current_window.h"
#include "internal.h"
#include "platform.h"

namespace glui_glut {

namespace {

panel *panel_for_window(int window) {
  if (window <= 0) return nullptr;
  for (panel *p : master().panels)
    if (p->window == window) return p;
  return nullptr;
}

bool any_idle_work() {
  for (const panel *p : master().panels)
    if (p->core.has_idle_work()) return true;
  return false;
}

// GLUT's idle callback, and the platform's wherever it runs idle work
// outside GLUT's loop.
void set_idle(void (*f)()) {
  glutIdleFunc(f);
  platform_idle_changed(f);
}

// Whether every window holding a panel is hidden: then nothing the toolkit
// or the program draws can be seen, and nothing holds the passes' rate.
bool all_hidden() {
  const master_state &s = master();
  for (const panel *p : s.panels)
    if (p->window <= 0 || !platform_window_hidden(p->parent)) return false;
  return !s.panels.empty();
}

double now_ms() {
  using ms = std::chrono::duration<double, std::milli>;
  return ms(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void idle_handler() {
  master_state &s = master();
  // Hidden, a pass waits for its turn (core/idle_pace.h), for the window
  // system's events meanwhile; GLUT handles what came and calls again.
  const bool hidden = all_hidden();
  const double wait = s.pace.wait_ms(now_ms(), hidden);
  if (wait > 0) {
    platform_wait(wait);
    return;
  }
  s.pace.ran(now_ms(), hidden);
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
    set_idle(nullptr);  // nothing to do until a ball spins again
}

// After a panel's event: a ball let go while moving starts spinning, and
// the toolkit's idle callback must run again if it had stopped.
void keep_idle_running(const panel &p) {
  const master_state &s = master();
  if (s.owns_idle && !s.idle && p.core.has_idle_work()) set_idle(idle_handler);
}

// The panel windows' callbacks, with the panel's window current.
void on_display() {
  if (panel *p = panel_for_window(glutGetWindow())) display(*p);
}

void on_reshape(int w, int h) {
  if (panel *p = panel_for_window(glutGetWindow())) reshaped(*p, w, h);
}

void on_mouse(int button, int state, int x, int y) {
  if (panel *p = panel_for_window(glutGetWindow())) {
    mouse(*p, button, state, x, y);
    keep_idle_running(*p);
  }
}

void on_motion(int x, int y) {
  if (panel *p = panel_for_window(glutGetWindow())) {
    motion(*p, x, y);
    keep_idle_running(*p);
  }
}

void on_keyboard(unsigned char c, int, int) {
  if (panel *p = panel_for_window(glutGetWindow())) {
    keyboard(*p, c);
    keep_idle_running(*p);
  }
}

void on_special(int k, int, int) {
  if (panel *p = panel_for_window(glutGetWindow())) {
    special(*p, k);
    keep_idle_running(*p);
  }
}

void open(panel &p) {
  current_window_guard guard;
  open_panel_window(p);
  glutDisplayFunc(on_display);
  glutReshapeFunc(on_reshape);
  glutMouseFunc(on_mouse);
  glutMotionFunc(on_motion);
  glutKeyboardFunc(on_keyboard);
  glutSpecialFunc(on_special);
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
    if (s.panels[i]->window <= 0) reshape_panels(s.panels[i]->parent);
}

void (*reshape_func_for(int window))(int, int) {
  for (const auto &entry : master().reshape_funcs)
    if (entry.first == window) return entry.second;
  return nullptr;
}

void reshape_handler(int w, int h) {
  reshape_panels(glutGetWindow());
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
  panel *p = dock_new_panel(parent);
  // The panel's window is opened once its controls are known, at its
  // final size: when GLUT's loop next runs (open_pending_windows).
  if (!s.open_pending) {
    s.open_pending = true;
    glutTimerFunc(0, open_pending_windows, 0);
  }
  return p;
}

void reshape_panels(int parent) {
  for (panel *p : place_panels(parent)) open(*p);
}

void set_program_idle(void (*f)()) {
  master_state &s = master();
  s.idle = f;
  s.owns_idle = true;
  set_idle(f || any_idle_work() ? idle_handler : nullptr);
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
