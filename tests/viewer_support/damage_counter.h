// Counts how often a window's pixels are drawn, from the server's damage
// reports (xharness::damage_reports): a test can tell whether a window was
// redrawn while it watched, and count the frames a window draws.
#ifndef TESTS_VIEWER_SUPPORT_DAMAGE_COUNTER_H
#define TESTS_VIEWER_SUPPORT_DAMAGE_COUNTER_H

#include <optional>
#include <string>

#include "xharness.h"

class damage_counter {
 public:
  // Counts the reports of `window`, which include its subwindows' drawing;
  // with `within` (relative to the window) only those whose rectangle covers
  // all of it: the frames of a program that draws that part whole at each
  // frame, e.g. the scene's part of the viewer's window, clear of the panel.
  // Nothing smaller counts as a frame there: not the panel's drawing, an
  // exposure, nor a part of a frame.
  damage_counter(const std::string &display_name, Window window,
                 std::optional<xharness::rect> within = {});

  // Damage reports from now on until there are `at_least` of them or
  // timeout_s has passed; returns how many came.
  int count_until(int at_least, double timeout_s);
  // Damage reports the server has made since the last call (none dropped).
  int take();

 private:
  xharness::damage_reports reports_;
  std::optional<xharness::rect> within_;
};

#endif
