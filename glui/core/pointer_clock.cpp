// The window system's clock kept for the rest rule (see pointer_clock.h).
#include "core/pointer_clock.h"

#include <iterator>

namespace glui_core {

namespace {

// Milliseconds from `from` forward to `to` on the wrapping clock (unsigned
// arithmetic wraps as the clock does): every time is some way forward of
// every other, so no gap is taken as negative.
window_ms forward_ms(window_ms from, window_ms to) { return to - from; }

// Whether `t` is stamped a little out of order: no more than rest_after_ms
// before `latest`.
bool a_little_before(window_ms t, window_ms latest) {
  const window_ms back = forward_ms(t, latest);
  return back > 0 && back <= rest_after_ms;
}

}  // namespace

pointer_clock::panel_times &pointer_clock::of(int window) {
  for (panel_times &p : panels_)
    if (p.window == window) return p;
  panels_.push_back({window, {}, {}});
  return panels_.back();
}

void pointer_clock::motion(int window, unsigned held, window_ms t) {
  if (!(held & motion_buttons)) return;
  std::deque<moment> &recent = of(window).recent;
  if (!recent.empty() && a_little_before(t, recent.back().time)) {
    // In its place among the kept moments, all of them no more than
    // rest_after_ms before the latest.
    auto at = recent.end();
    while (at != recent.begin() && a_little_before(t, std::prev(at)->time)) --at;
    if (at != recent.begin() && std::prev(at)->time == t)
      ++std::prev(at)->motions;
    else
      recent.insert(at, {t, 1});
    return;
  }
  if (!recent.empty() && recent.back().time == t)
    ++recent.back().motions;
  else
    recent.push_back({t, 1});
  // A release comes after this motion in the window system's order: what is
  // more than the rest time before it, however long ago, is older than that
  // before any later release.
  while (forward_ms(recent.front().time, t) > rest_after_ms) recent.pop_front();
}

void pointer_clock::release(int window, unsigned button, int x, int y, window_ms t) {
  panel_times &p = of(window);
  int count = 0;
  for (const moment &m : p.recent)
    if (forward_ms(m.time, t) <= rest_after_ms || a_little_before(t, m.time)) count += m.motions;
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

std::size_t pointer_clock::kept() const {
  std::size_t n = 0;
  for (const panel_times &p : panels_) n += p.recent.size() + p.releases.size();
  return n;
}

}  // namespace glui_core
