// Holding the X server for the test's own connection. While it is held the
// server serves no other client, so a running program stops at its next
// request that needs an answer and the screen keeps showing its last frame.
#ifndef TESTS_RELIABILITY_SERVER_HOLD_H
#define TESTS_RELIABILITY_SERVER_HOLD_H

#include "xharness.h"

class server_hold {
 public:
  explicit server_hold(Display *dpy);
  ~server_hold();
  server_hold(const server_hold &) = delete;
  server_hold &operator=(const server_hold &) = delete;

 private:
  Display *dpy_;
};

#endif
