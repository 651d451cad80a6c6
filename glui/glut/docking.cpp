// Where panels go: docks each panel in its parent, moves and sizes the
// windows of those opened when the parent's size or their controls change,
// and reports the area the panels leave free. Opening a panel's window is
// left to the caller (callbacks.cpp, which registers its callbacks); the
// window itself is panel_window.cpp's, the numbers ../core's.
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

}  // namespace

panel *dock_new_panel(int parent) {
  panel *p = new panel();
  p->side = glui_core::dock_side::bottom;
  p->parent = parent;
  p->main_gfx = parent;
  master().panels.push_back(p);
  dock_panels(parent);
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

std::vector<panel *> place_panels(int parent) {
  std::vector<panel *> unopened;
  for (const docking &d : dock_panels(parent)) {
    panel &p = *d.p;
    if (p.window <= 0) {
      unopened.push_back(&p);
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
  return unopened;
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

}  // namespace glui_glut
