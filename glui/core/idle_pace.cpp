// idle_pace: the hidden passes' turn, from the shown passes' period.
#include "core/idle_pace.h"

#include <algorithm>

namespace glui_core {

namespace {

// Each shown period moves the running mean by this share, so that one
// slow pass (a resize, the machine busy for a moment) barely moves it.
constexpr double mean_weight = 0.05;

}  // namespace

double idle_pace::hidden_period_ms() const { return std::max(shown_period_, min_hidden_period_ms); }

double idle_pace::wait_ms(double now, bool hidden) const {
  if (!hidden || !any_) return 0;
  return std::max(0.0, last_ + hidden_period_ms() - now);
}

void idle_pace::ran(double now, bool hidden) {
  if (!hidden && any_ && last_shown_) {
    const double period = std::max(0.0, now - last_);
    shown_period_ = shown_period_ == 0 ? period : shown_period_ + mean_weight * (period - shown_period_);
  }
  any_ = true;
  last_shown_ = !hidden;
  last_ = now;
}

}  // namespace glui_core
