// The panel model: a panel's controls (rotation ball, Z translation) with
// their live variables, its layout, hit-testing, the active control, the
// drag in progress, keys, spin and the idle step. Events come in already
// translated (the GLUT adapter maps GLUT's codes, modifiers and clock onto
// the types below); each returns an outcome telling the adapter what to
// post. No GL or GLUT here: drawing is the renderer's, windows the adapter's.
#ifndef GLUI_CORE_PANEL_MODEL_H
#define GLUI_CORE_PANEL_MODEL_H

#include <optional>
#include <string>
#include <vector>

#include "layout.h"
#include "control_math.h"

namespace glui_core {

enum class control_kind { rotation, translation_z };

struct control {
  control_kind kind = control_kind::rotation;
  std::string label;
  int label_width = 0;    // pixels, measured by the adapter
  float *live = nullptr;  // the program's variable; may be null
  // Rotation ball.
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float spin_factor = 0.0f;  // 0: no spin (the default)
  bool spinning = false;
  glm::quat spin_step{1.0f, 0.0f, 0.0f, 0.0f};
  // Z translation.
  float value = 0.0f;
  float speed = 1.0f;
};

enum class mouse_button { left, other };
enum class key { tab, space, left, right, up, down, other };

// What an event did. `changed` is the index of the control whose live
// variable was written (the adapter redisplays the main window and calls
// that control's callback), or -1. `redraw` means the panel looks different.
struct outcome {
  int changed = -1;
  bool redraw = false;
};

class panel_model {
 public:
  // Each returns the new control's index. add_rotation writes the identity
  // into the 16 floats; add_translation_z starts from the live float's value
  // (0 if it is not finite) and writes nothing.
  int add_rotation(std::string label, int label_width, float *live);
  int add_translation_z(std::string label, int label_width, float *live);
  // The next control starts a new column, with a separator bar if asked.
  void add_column(bool bar);

  // Rotation: 0 turns spin off (and stops one), anything else turns it on.
  void set_spin(int index, float factor);
  // Translation: value change per pixel; non-finite speeds are ignored.
  void set_speed(int index, float speed);
  // Rotation back to the identity, spin stopped, live variable written.
  outcome reset(int index);

  // Mouse in panel pixels (y down). Only the left button drives controls.
  // A press anywhere stops a spin and makes the control under it (or none)
  // the active one; the modifiers held now rule the whole drag.
  outcome press(mouse_button b, int x, int y, modifiers m);
  // A ball let go while still moving (see released_at_rest and negligible)
  // keeps turning by its last step if its spin is on. Whether it was still
  // moving is judged by the times of the release and of the last motion that
  // turned it (see release_time).
  outcome release(mouse_button b, release_time t);
  // A motion that turns the ball by nothing (along a locked axis, or out
  // past the rim along a radius) changes nothing and reports nothing.
  outcome motion(int x, int y, time_ms t);
  // Tab (Shift: backwards) cycles none, first, ..., last, none; space is a
  // click without travel; arrows are a 6-pixel drag of the active control.
  outcome key_press(key k, modifiers m);

  // True while the active control has idle work (a spinning ball).
  bool has_idle_work() const;
  // One pass of that work: the ball turns by its spin step, which is then
  // damped; a step that has become negligible ends the spin.
  outcome idle_step();

  const std::vector<control> &controls() const { return controls_; }
  const panel_layout &layout() const { return layout_; }
  int active() const { return active_; }  // -1: none
  bool dragging() const { return drag_.has_value(); }
  int hit(int x, int y) const;  // control under a point, or -1

 private:
  struct drag_state {
    int control = -1;
    modifiers mods;        // as held at the press
    int press_y = 0;
    float value_at_press = 0.0f;  // translation
    glm::vec3 last_point{0.0f, 0.0f, 1.0f};  // ball: previous sphere point
    glm::quat last_step{1.0f, 0.0f, 0.0f, 0.0f};
    std::optional<time_ms> last_move;  // ball: last motion that turned it
    int still_motions = 0;             // ball: motions since, turning nothing
  };

  int add(control c);
  bool valid(int index, control_kind kind) const;
  void set_active(int index);
  glm::vec2 square_point(int index, int x, int y) const;
  outcome turn(int index, glm::quat step);
  outcome nudge(int index, key k, modifiers m);
  void write_live(int index);

  std::vector<control> controls_;
  std::vector<layout_item> items_;
  panel_layout layout_;
  bool column_pending_ = false;
  bool bar_pending_ = false;
  int active_ = -1;
  std::optional<drag_state> drag_;
};

}  // namespace glui_core

#endif
