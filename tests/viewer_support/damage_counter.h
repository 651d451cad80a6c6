// Counts how often a window's pixels are drawn, through the X DAMAGE
// extension on a connection of its own: a test can tell whether a window was
// redrawn while it watched.
#ifndef TESTS_COMMON_DAMAGE_COUNTER_H
#define TESTS_COMMON_DAMAGE_COUNTER_H

#include <string>

#include "xharness.h"

class damage_counter {
 public:
  damage_counter(const std::string &display_name, Window window);
  ~damage_counter();
  damage_counter(const damage_counter &) = delete;
  damage_counter &operator=(const damage_counter &) = delete;

  // Damage reports that arrive within the next `seconds`; reports from
  // before the call are dropped.
  int count_for(double seconds);
  // Damage reports from now on until there are `at_least` of them or
  // timeout_s has passed; returns how many came.
  int count_until(int at_least, double timeout_s);

 private:
  int drain();
  Display *dpy_ = nullptr;
  unsigned long damage_ = 0;
  int event_base_ = 0;
};

#endif
