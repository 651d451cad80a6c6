// A small GLUT-based control-panel toolkit offering the subset of GLUI 2.x's
// programming interface that the viewer calls, under GLUI's own names, so that
// code written against it builds unchanged against a real GLUI 2.x.
//
// Supported:
//   - GLUI_Master: create_glui_subwindow (GLUI_SUBWINDOW_BOTTOM only),
//     set_glutIdleFunc, get_viewport_area, set_glutReshapeFunc, reshape.
//   - GLUI panels: set_main_gfx_window, add_rotation, add_column,
//     add_translation (GLUI_TRANSLATION_Z only).
//   - GLUI_Rotation: set_spin, reset.  GLUI_Translation: set_speed.
//   - Keyboard in the panel: Tab / Shift-Tab, space, arrow keys.
// Not supported: top-level GLUI windows, other placements, other controls,
// live-variable syncing from the program back into the controls, callbacks
// other than the optional per-control GLUI_CB. Unsupported placements and
// translation types are refused with a message on stderr.
//
// A panel's GLUT subwindow is opened once its controls are known, complete
// and at its final size, before its parent's first frame: when GLUT's main
// loop first runs after the panel was made (through a GLUT timer), or at
// the parent's GLUI_Master.reshape() if that comes first. Controls added
// later re-pack the open panel. A panel follows its parent's size when the
// parent's reshape callback calls GLUI_Master.reshape() or was registered
// through set_glutReshapeFunc.
#ifndef GLUI_SUBSET_GLUI_H
#define GLUI_SUBSET_GLUI_H

#include "graphics_libs.h"

#include <cstddef>

enum {
  GLUI_SUBWINDOW_TOP = 4,
  GLUI_SUBWINDOW_BOTTOM = 8,
  GLUI_SUBWINDOW_LEFT = 16,
  GLUI_SUBWINDOW_RIGHT = 32,
};

enum {
  GLUI_TRANSLATION_XY = 0,
  GLUI_TRANSLATION_Z = 1,
  GLUI_TRANSLATION_X = 2,
  GLUI_TRANSLATION_Y = 3,
};

// A control's callback: empty by default ("no callback"), or a plain
// function that receives the control's id.
class GLUI_CB {
 public:
  GLUI_CB() = default;
  GLUI_CB(void (*f)(int)) : f_(f) {}
  void operator()(int id) const {
    if (f_) f_(id);
  }
  explicit operator bool() const { return f_ != nullptr; }

 private:
  void (*f_)(int) = nullptr;
};

class GLUI;

// Base of the control handles a panel hands out. A handle names one control
// of its panel; the panel owns it for the life of the process.
class GLUI_Control {
 public:
  virtual ~GLUI_Control() = default;
  GLUI_Control(const GLUI_Control &) = delete;
  GLUI_Control &operator=(const GLUI_Control &) = delete;

 protected:
  GLUI_Control(GLUI *panel, int index) : panel_(panel), index_(index) {}
  GLUI *panel_;
  int index_;
};

class GLUI_Rotation : public GLUI_Control {
 public:
  // 0 turns spinning off (the default); any other value turns it on, and a
  // spinning ball's step angle is multiplied by it on every idle pass.
  void set_spin(float damp_factor);
  // Back to the identity with the spin stopped; writes the live variable and
  // redisplays the main window.
  void reset();

 private:
  friend class GLUI;
  using GLUI_Control::GLUI_Control;
};

class GLUI_Translation : public GLUI_Control {
 public:
  // Value change per pixel of mouse travel (default 1.0).
  void set_speed(float s);

 private:
  friend class GLUI;
  using GLUI_Control::GLUI_Control;
};

// One control panel in its own GLUT subwindow.
class GLUI {
 public:
  void set_main_gfx_window(int window_id);
  GLUI_Rotation *add_rotation(const char *name, float *live_var = NULL,
                              int id = -1, GLUI_CB callback = GLUI_CB());
  void add_column(int draw_bar = true);
  GLUI_Translation *add_translation(const char *name, int trans_type,
                                    float *live_var = NULL, int id = -1,
                                    GLUI_CB callback = GLUI_CB());

  GLUI(const GLUI &) = delete;
  GLUI &operator=(const GLUI &) = delete;

 protected:
  // Panels are made by GLUI_Master only, each with the toolkit's own state
  // for it, and live for the life of the process.
  GLUI() = default;
  ~GLUI() = default;
};

// GLUI's one global object. It holds nothing itself, so it is constant-
// initialised and registers nothing to run at exit.
class GLUI_Master_Object {
 public:
  GLUI *create_glui_subwindow(int parent_window, long flags = 0);
  // `f` runs once in each of the toolkit's idle passes, after the panels'
  // idle work (a spinning ball's step). While every window holding a panel
  // is hidden (unmapped, iconified, minimised),
  // nothing drawn can be seen and nothing holds the passes' rate, so a pass
  // waits for its turn: one every period of the passes while shown (a
  // running mean), never more often than 60 a second. `f` is called at
  // each of those passes and never between them; GLUT handles events
  // meanwhile. See docs/frame-cost.md.
  void set_glutIdleFunc(void (*f)(void));
  void get_viewport_area(int *x, int *y, int *w, int *h);
  void set_glutReshapeFunc(void (*f)(int, int));
  void reshape();
};

extern GLUI_Master_Object GLUI_Master;

#endif
