// damage_counter over xharness::damage_reports.
#include "damage_counter.h"

// Tallies damage reports, skipping those whose rectangle does not cover all of `within` when one
// is set; counting up to a target polls the same take() that callers use.
damage_counter::damage_counter(const std::string &display_name, Window window,
                               std::optional<xharness::rect> within)
    : reports_(display_name), within_(within) {
  reports_.watch(window);
}

int damage_counter::take() {
  int n = 0;
  for (const xharness::damage_reports::report &d : reports_.take()) {
    if (!within_ || d.area.contains(*within_)) ++n;
  }
  return n;
}

int damage_counter::count_until(int at_least, double timeout_s) {
  // Discards reports from before the call, so only later ones count.
  take();
  int n = 0;
  xharness::wait_until([&] { return (n += take()) >= at_least; }, timeout_s, 0.005);
  return n;
}
