// The panel model: controls, focus, drags, keys and spin (see panel_model.h).
#include "panel_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace glui_core {

namespace {
// Keeps the state of a panel's controls and changes it as events arrive. A press picks the active
// control and opens drag_, motions feed that drag, and a release closes it, possibly handing a
// ball's last step on as its spin, which idle_step then repeats and damps. Keys act on the active
// control without needing a drag. Changes to a rotation or value end in write_live, and the
// returned outcome names the control so that the caller can react.
const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
// Arrow keys act as a drag of this many pixels.
constexpr int nudge_px = 6;
}  // namespace

// controls_, items_ and layout_.controls share one index, so they must grow together. The pending
// column break is used up by this control, and the whole panel is packed again.
int panel_model::add(control c) {
  c.label_width = std::max(c.label_width, 0);
  items_.push_back({c.label_width, column_pending_, bar_pending_});
  controls_.push_back(std::move(c));
  column_pending_ = bar_pending_ = false;
  layout_ = pack(items_);
  return static_cast<int>(controls_.size()) - 1;
}

int panel_model::add_rotation(std::string label, int label_width, float *live) {
  control c;
  c.kind = control_kind::rotation;
  c.label = std::move(label);
  c.label_width = label_width;
  c.live = live;
  const int i = add(std::move(c));
  write_live(i);
  return i;
}

int panel_model::add_translation_z(std::string label, int label_width,
                             float *live) {
  control c;
  c.kind = control_kind::translation_z;
  c.label = std::move(label);
  c.label_width = label_width;
  c.live = live;
  if (live && std::isfinite(*live)) c.value = *live;
  return add(std::move(c));
}

void panel_model::add_column(bool bar) {
  column_pending_ = true;
  bar_pending_ = bar;
}

bool panel_model::valid(int index, control_kind kind) const {
  return index >= 0 && index < static_cast<int>(controls_.size()) &&
         controls_[index].kind == kind;
}

void panel_model::set_spin(int index, float factor) {
  if (!valid(index, control_kind::rotation)) return;
  control &c = controls_[index];
  // NaN compares unequal to 0 and would count as spin switched on. Other factors are stored as
  // given and clamped in damp: 1 or more spins without slowing, a negative one turns the ball once
  // and stops.
  c.spin_factor = std::isnan(factor) ? 0.0f : factor;
  if (c.spin_factor == 0.0f) c.spinning = false;
}

void panel_model::set_speed(int index, float speed) {
  if (valid(index, control_kind::translation_z) && std::isfinite(speed))
    controls_[index].speed = speed;
}

outcome panel_model::reset(int index) {
  if (!valid(index, control_kind::rotation)) return {};
  control &c = controls_[index];
  c.rotation = identity;
  c.spinning = false;
  // A drag in progress goes on after the reset, but with last_move cleared a release does not spin
  // the ball unless another motion turns it first.
  if (drag_ && drag_->control == index) drag_->last_move.reset();
  write_live(index);
  return {index, true};
}

// Tests the whole control, label strip included, so a press on the label grabs the control too.
int panel_model::hit(int x, int y) const {
  for (size_t i = 0; i < layout_.controls.size(); ++i)
    if (layout_.controls[i].contains(x, y)) return static_cast<int>(i);
  return -1;
}

void panel_model::set_active(int index) {
  if (index == active_) return;
  // Only the active control gets idle steps. A spin flag left on here would start the ball again
  // when it next became active.
  if (active_ >= 0) controls_[active_].spinning = false;
  active_ = index;
}

// Flips y and moves the origin to the square's lower left corner: with the square at (6, 6), pixel
// (31, 31) becomes (25, 25), the ball's centre. Subtracting in double avoids int overflow.
glm::vec2 panel_model::square_point(int index, int x, int y) const {
  const rect sq = active_square(layout_.controls[index]);
  return {static_cast<float>(static_cast<double>(x) - sq.x),
          static_cast<float>(static_cast<double>(sq.y) + square_side - y)};
}

// The model's own copy is the one that counts: the variable is not read back here, so a value the
// program stores there is overwritten at the next change.
void panel_model::write_live(int index) {
  const control &c = controls_[index];
  if (!c.live) return;
  if (c.kind == control_kind::rotation)
    to_matrix(c.rotation, c.live);
  else
    *c.live = c.value;
}

outcome panel_model::turn(int index, glm::quat step) {
  control &c = controls_[index];
  c.rotation = compose(step, c.rotation);
  write_live(index);
  return {index, true};
}

outcome panel_model::press(mouse_button b, int x, int y, modifiers m) {
  if (b != mouse_button::left) return {};
  for (control &c : controls_) c.spinning = false;
  const int i = hit(x, y);
  outcome o;
  // Must be compared before set_active overwrites active_.
  o.redraw = i != active_;
  set_active(i);
  drag_.reset();
  if (i < 0) return o;
  drag_state d;
  d.control = i;
  d.mods = m;
  d.press_y = y;
  d.value_at_press = controls_[i].value;
  if (controls_[i].kind == control_kind::rotation)
    d.last_point = sphere_point(square_point(i, x, y), lock_for(m));
  drag_ = d;
  return o;
}

outcome panel_model::release(mouse_button b, release_time t) {
  if (b != mouse_button::left || !drag_) return {};
  // Copied because the reset below destroys the original; the drag ends whether or not a spin
  // follows.
  const drag_state d = *drag_;
  drag_.reset();
  control &c = controls_[d.control];
  // last_move is empty after a click without a turning motion, so such a click starts no spin.
  if (c.kind == control_kind::rotation && c.spin_factor != 0.0f &&
      d.control == active_ && d.last_move &&
      !released_at_rest(*d.last_move, d.still_motions, t) && !negligible(d.last_step)) {
    c.spinning = true;
    c.spin_step = d.last_step;
  }
  return {};
}

outcome panel_model::motion(int x, int y, time_ms t) {
  if (!drag_) return {};
  drag_state &d = *drag_;
  control &c = controls_[d.control];
  if (c.kind == control_kind::translation_z) {
    // Worked out from the press, not from the previous motion, so rounding does not build up. At
    // speed 1, 10 pixels upward add 10, or 1000 if Shift was held at the press.
    c.value = zoom_value(d.value_at_press, d.press_y, y, c.speed,
                         modifier_scale(d.mods));
    write_live(d.control);
    return {d.control, false};
  }
  const glm::vec3 p = sphere_point(square_point(d.control, x, y),
                                   lock_for(d.mods));
  const glm::quat step = drag_step(d.last_point, p);
  d.last_point = p;
  // Written as a negation so that a NaN angle also counts as no turn. last_step and last_move keep
  // describing the last real turn, which release judges.
  if (!(step_angle(step) > 0.0f)) {
    ++d.still_motions;
    return {};
  }
  d.last_step = step;
  d.last_move = t;
  d.still_motions = 0;
  return turn(d.control, step);
}

// index must be valid; key_press ensures this by passing active_ only when it is not -1.
outcome panel_model::nudge(int index, key k, modifiers m) {
  control &c = controls_[index];
  const int dx = k == key::left ? -nudge_px : k == key::right ? nudge_px : 0;
  const int dy = k == key::down ? -nudge_px : k == key::up ? nudge_px : 0;
  if (c.kind == control_kind::rotation) {
    c.spinning = false;
    const glm::vec2 centre(ball_centre);
    const glm::vec2 to = centre + glm::vec2(dx, dy);
    // Measured from the ball's centre, so each arrow turns by the same angle, about 0.12 radians
    // (twice the arcsine of 6/100). Modifiers have no effect on a ball here.
    return turn(index, drag_step(sphere_point(centre), sphere_point(to)));
  }
  if (dy == 0) return {};
  const float before = c.value;
  // Passing dy as the press position and 0 as the current one makes the upward travel equal to dy.
  c.value = zoom_value(before, dy, 0, c.speed, modifier_scale(m));
  // Motions compute from value_at_press, so without this shift the next one would undo the arrow's
  // change.
  if (drag_ && drag_->control == index)
    drag_->value_at_press += c.value - before;
  write_live(index);
  return {index, false};
}

outcome panel_model::key_press(key k, modifiers m) {
  const int n = static_cast<int>(controls_.size());
  switch (k) {
    case key::tab: {
      // None (-1) is one stop in the cycle: with three controls, Tab goes from 2 to -1 to 0, and
      // Shift+Tab from 0 to -1 to 2. next equals active_ only when the panel has no controls.
      const int next = m.shift ? (active_ < 0 ? n - 1 : active_ - 1)
                               : (active_ + 1 >= n ? -1 : active_ + 1);
      drag_.reset();
      if (next == active_) return {};
      set_active(next);
      return {-1, true};
    }
    case key::space:
      if (active_ >= 0) controls_[active_].spinning = false;
      return {};
    case key::left:
    case key::right:
    case key::up:
    case key::down:
      if (active_ < 0) return {};
      return nudge(active_, k, m);
    case key::other:
      break;
  }
  return {};
}

bool panel_model::has_idle_work() const {
  return active_ >= 0 && controls_[active_].kind == control_kind::rotation &&
         controls_[active_].spinning;
}

outcome panel_model::idle_step() {
  if (!has_idle_work()) return {};
  control &c = controls_[active_];
  // The ball turns before the step is damped, so the first pass uses the full last drag step. A 1
  // degree step with factor 0.5 turns by 1, 0.5 and 0.25 degrees, then stops because 0.125 is
  // below the limit.
  const outcome o = turn(active_, c.spin_step);
  c.spin_step = damp(c.spin_step, c.spin_factor);
  if (negligible(c.spin_step)) c.spinning = false;
  return o;
}

}  // namespace glui_core
