// The GLUT adapter's internals, shared by its files and private to
// glui/glut/ (the program sees only GL/glui.h): the toolkit's one state
// object, each panel's state, and what each file of the adapter offers the
// others. glui.cpp implements GLUI's interface on top of docking.cpp (where
// panels go, when they open, the idle work), which uses panel_window.cpp
// (a panel's window and its events); none calls back up.
#ifndef GLUI_GLUT_INTERNAL_H
#define GLUI_GLUT_INTERNAL_H

#include <GL/glui.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/panel_model.h"

namespace glui_glut {

struct control_entry {
  int id = -1;
  GLUI_CB callback;
  std::unique_ptr<GLUI_Control> handle;
};

// A panel: the GLUI the program holds, with the toolkit's state for it (its
// core model, its GLUT windows, its controls' ids, callbacks and handles).
struct panel : GLUI {
  glui_core::panel_model core;
  glui_core::dock_side side = glui_core::dock_side::bottom;
  int window = 0;    // the panel's own GLUT subwindow; 0 until opened
  int parent = 0;    // the window it is docked in
  int main_gfx = 0;  // redisplayed after a control changes its variable
  glui_core::rect placed;  // its place and size in the parent
  std::vector<control_entry> controls;
};

// Every GLUI is made by the toolkit as a panel.
inline panel &panel_of(GLUI &g) { return static_cast<panel &>(g); }

// The toolkit's state: its panels and the program's idle and reshape
// functions.
struct master_state {
  std::vector<panel *> panels;  // in creation order; never freed
  void (*idle)() = nullptr;     // the program's
  // The toolkit's idle handler, once the program has called set_glutIdleFunc
  // (GLUT's idle callback is then the toolkit's); null before.
  void (*idle_handler)() = nullptr;
  bool open_pending = false;  // a timer will open the panels made since
  std::vector<std::pair<int, void (*)(int, int)>> reshape_funcs;  // by window
};

// Made on first use and never freed, so that nothing runs at exit.
inline master_state &master() {
  static master_state *const state = new master_state();
  return *state;
}

// docking.cpp

// Makes a panel docked at the bottom of `parent`; its window opens when
// GLUT's loop next runs, or at the parent's next GLUI_Master.reshape().
panel *create_panel(int parent);
// Keeps a new control's handle, id and callback, and re-docks the panel at
// the size its controls now need (its window, once open, goes there too).
void add_control(panel &p, std::unique_ptr<GLUI_Control> handle, int id,
                 GLUI_CB callback);
// Docks the panels of `parent` and puts their windows there: opens those not
// opened yet, moves and sizes the others (at once where the platform can).
void place_panels(int parent);
// The part of the current window that its panels leave free.
glui_core::rect viewport_area();
// Hands GLUT's idle callback to the toolkit, which calls `f` on every pass.
void set_program_idle(void (*f)());
// Makes the toolkit the current window's reshape callback, which re-places
// its panels and then calls `f` (or sets the viewport, with no `f`).
void set_program_reshape(void (*f)(int, int));

// panel_window.cpp

// Opens a panel's subwindow at its docked place and size and draws it, so it
// is mapped once, complete.
void open_panel_window(panel &p);
// Draws a panel at once at its docked size, for when its window has just
// been moved and sized there; GLUT learns the new size later.
void draw_panel_now(panel &p);
// Does what an event's outcome asks: redisplay the main window and call the
// control's callback; redisplay the panel; keep the idle handler running.
void apply(panel &p, glui_core::outcome o);

}  // namespace glui_glut

#endif
