// How often the toolkit's idle pass may run while the program's windows are
// hidden (unmapped, iconified, minimised). Shown, a pass runs whenever GLUT
// calls it, and the window system's drawing holds the rate (a buffer swap
// waits for the screen on a real desktop, the drawing itself takes time
// elsewhere). Hidden, nothing is drawn and nothing holds it: the passes, and
// a spinning ball's steps with them, would race. So a hidden pass waits for
// its turn, one every shown period (a running mean of the time between the
// passes while shown), never more often than a display refreshes
// (min_hidden_period_ms): at most as many passes a second as shown, each
// still one step of a spin, and the program's idle function called at each.
//
// Times are milliseconds on one steady clock, as doubles.
#ifndef GLUI_CORE_IDLE_PACE_H
#define GLUI_CORE_IDLE_PACE_H

namespace glui_core {

// A display's refresh: the shortest wait between two hidden passes.
constexpr double min_hidden_period_ms = 1000.0 / 60.0;

class idle_pace {
 public:
  // How long a pass asked for at `now` must wait before it runs; 0 runs it
  // now (always so while shown).
  double wait_ms(double now, bool hidden) const;
  // A pass ran at `now`: while shown, its time since the last pass shown
  // goes into the shown period.
  void ran(double now, bool hidden);
  // The period hidden passes keep: the shown period, at least
  // min_hidden_period_ms.
  double hidden_period_ms() const;

 private:
  bool any_ = false;        // a pass has run
  bool last_shown_ = false; // and the last one ran shown
  double last_ = 0;
  double shown_period_ = 0;  // 0 until two passes ran shown in a row
};

}  // namespace glui_core

#endif
