// The GLUT adapter's state: one master_state for the toolkit (panels, the
// program's idle and reshape functions) and one panel_state per panel (its
// core model, its GLUT windows, its controls' ids, callbacks and handles).
// Private to glui/glut/; the program sees only GL/glui.h.
#ifndef GLUI_GLUT_STATE_H
#define GLUI_GLUT_STATE_H

#include <GL/glui.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/panel_model.h"

namespace glui_detail {

struct control_entry {
  int id = -1;
  GLUI_CB callback;
  std::unique_ptr<GLUI_Control> handle;
};

struct panel_state {
  glui_core::panel core;
  glui_core::dock_side side = glui_core::dock_side::bottom;
  int window = 0;    // the panel's own GLUT subwindow; 0 until opened
  int parent = 0;    // the window it is docked in
  int main_gfx = 0;  // redisplayed after a control changes its variable
  glui_core::rect placed;  // its place and size in the parent
  int drawn_w = -1, drawn_h = -1;  // window size at the last draw
  std::vector<control_entry> controls;
};

struct master_state {
  std::vector<GLUI *> panels;  // in creation order; never freed
  void (*idle)() = nullptr;
  bool idle_set = false;  // set_glutIdleFunc was called: the idle is ours
  bool open_pending = false;  // a timer will open the panels made since
  std::vector<std::pair<int, void (*)(int, int)>> reshape_funcs;  // by window
};

// The current window's width and height, as they were at one moment.
struct window_size {
  int w = 0, h = 0;
};
window_size current_window_size();
// True once glutInit has run (GLUT calls before it end the process).
bool glut_ready();
// Writes "glui: <what>" on stderr.
void refuse(const char *what);
// The panel whose subwindow is `window`, or null.
GLUI *panel_for_window(int window);
// Works out where every panel docked in `parent` goes at the parent's size,
// without touching their windows; says of each whether its place changed.
struct docking {
  GLUI *panel;
  bool moved;
};
std::vector<docking> dock_panels(int parent);
// Docks the panels of `parent` and puts their windows there: opens those not
// opened yet, moves and sizes the others (at once where the platform can).
void place_panels(int parent);
// Opens a panel's subwindow at its docked place and size and draws it, so it
// is mapped once, complete. Implemented in panel_window.cpp.
void open_panel_window(GLUI &panel);
// Draws a panel at once at its docked size, for when its window has just
// been moved and sized there; GLUT learns the new size later.
void draw_panel_now(GLUI &panel);
// Does what an event's outcome asks: redisplay the main window and call the
// control's callback; redisplay the panel; keep the idle handler running.
void apply(GLUI &panel, glui_core::outcome o);
// Posts a redisplay of `window`, restoring the current window afterwards.
void post_redisplay(int window);

}  // namespace glui_detail

#endif
