// The window system's clock kept for the rest rule (see pointer_clock.h).
#include "core/pointer_clock.h"

namespace glui_core {

pointer_clock::panel_times &pointer_clock::of(int window) {
  for (panel_times &p : panels_)
    if (p.window == window) return p;
  panels_.push_back({window, {}, {}});
  return panels_.back();
}

void pointer_clock::motion(int window, unsigned held, window_ms t) {
  if (!(held & motion_buttons)) return;
  std::deque<moment> &recent = of(window).recent;
  if (!recent.empty() && recent.back().time == t)
    ++recent.back().motions;
  else
    recent.push_back({t, 1});
  // A release comes no earlier than this motion: what is older than the
  // rest time before it is older than that before any later release.
  while (elapsed_ms(recent.front().time, t) > rest_after_ms) recent.pop_front();
}

void pointer_clock::release(int window, unsigned button, int x, int y, window_ms t) {
  panel_times &p = of(window);
  int count = 0;
  for (const moment &m : p.recent)
    if (elapsed_ms(m.time, t) <= rest_after_ms) count += m.motions;
  p.releases.push_back({button, x, y, count});
}

std::optional<int> pointer_clock::take_release(int window, unsigned button, int x, int y) {
  std::deque<noted_release> &releases = of(window).releases;
  for (auto r = releases.begin(); r != releases.end(); ++r) {
    if (r->button != button || r->x != x || r->y != y) continue;
    const int count = r->recent_motions;
    releases.erase(releases.begin(), r + 1);
    return count;
  }
  return std::nullopt;
}

}  // namespace glui_core
