// The GLUT adapter's internals, shared by its files and private to
// glui/glut/ (the program sees only GL/glui.h): the toolkit's one state
// object, each panel's state, and what each file of the adapter offers the
// others. Calls run one way, down this list, and none calls back up:
//   glui.cpp          GLUI's interface
//   callbacks.cpp     everything the toolkit registers with GLUT
//   docking.cpp       where panels go
//   panel_window.cpp  a panel's window: opening, drawing, its events
//   platform.h        the window system beneath GLUT
// GLUT calls only into callbacks.cpp, and the program only into glui.cpp.
#ifndef GLUI_GLUT_INTERNAL_H
#define GLUI_GLUT_INTERNAL_H

#include <GL/glui.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/idle_pace.h"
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
  // Whether its picture must be drawn again (a control changed, or it was
  // never drawn), and the size it was last drawn at.
  bool stale = true;
  int drawn_w = 0, drawn_h = 0;
  std::vector<control_entry> controls;
};

// Every GLUI is made by the toolkit as a panel.
inline panel &panel_of(GLUI &g) { return static_cast<panel &>(g); }

// The toolkit's state: its panels and, for callbacks.cpp, what it has
// registered with GLUT and the program's functions it forwards to.
struct master_state {
  std::vector<panel *> panels;  // in creation order; never freed
  // GLUT's idle callback is the toolkit's once the program has called
  // set_glutIdleFunc; `idle` is the program's function, called from it.
  bool owns_idle = false;
  void (*idle)() = nullptr;
  bool open_pending = false;  // a timer will open the panels made since
  glui_core::idle_pace pace;  // of the idle passes while hidden
  std::vector<std::pair<int, void (*)(int, int)>> reshape_funcs;  // by window
};

// Made on first use and never freed, so that nothing runs at exit.
inline master_state &master() {
  static master_state *const state = new master_state();
  return *state;
}

// callbacks.cpp

// Makes a panel docked at the bottom of `parent`; its window opens when
// GLUT's loop next runs, or at the parent's next GLUI_Master.reshape().
panel *create_panel(int parent);
// Docks the panels of `parent` and puts their windows there: opens those not
// opened yet, moves and sizes the others (at once where the platform can).
void reshape_panels(int parent);
// Hands GLUT's idle callback to the toolkit, which calls `f` on every pass.
void set_program_idle(void (*f)());
// Makes the toolkit the current window's reshape callback, which re-places
// its panels and then calls `f` (or sets the viewport, with no `f`).
void set_program_reshape(void (*f)(int, int));

// docking.cpp

// A new panel docked at the bottom of `parent`, its window not opened yet.
panel *dock_new_panel(int parent);
// Keeps a new control's handle, id and callback, and re-docks the panel at
// the size its controls now need (its window, once open, goes there too).
void add_control(panel &p, std::unique_ptr<GLUI_Control> handle, int id,
                 GLUI_CB callback);
// Docks the panels of `parent` at its size and moves and sizes the windows
// of those opened (at once where the platform can); returns the others, at
// their docked places, for the caller to open.
std::vector<panel *> place_panels(int parent);
// The part of the current window that its panels leave free.
glui_core::rect viewport_area();

// panel_window.cpp

// Opens a panel's subwindow at its docked place and size and draws it, so it
// is mapped once, complete; the window is current when it returns.
void open_panel_window(panel &p);
// Draws a panel at once at its docked size, for when its window has just
// been moved and sized there; GLUT learns the new size later.
void draw_panel_now(panel &p);
// A panel window's events, with that window current: each turns GLUT's
// codes, modifier bits and clocks into a core event and applies the outcome.
// display draws only what needs it: a stale picture, a new size, or pixels
// the window system lost since the last drawing, and nothing while the
// window it is docked in is hidden (it is exposed when shown again).
void display(panel &p);
void reshaped(panel &p, int w, int h);
void mouse(panel &p, int button, int state, int x, int y);
void motion(panel &p, int x, int y);
void keyboard(panel &p, unsigned char c);
void special(panel &p, int k);
// Does what an outcome asks: redisplay the main window and call the
// control's callback; redisplay the panel.
void apply(panel &p, glui_core::outcome o);

}  // namespace glui_glut

#endif
