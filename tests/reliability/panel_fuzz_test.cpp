// The toolkit's panel model, built as the viewer builds it, under millions of
// seeded random events: presses, motions and releases of any button at any
// coordinates (the ends of int included), keys with any modifiers, idle
// passes, resets, and a clock that jumps and runs backwards. After every
// event the ball's live matrix is a pure rotation, the zoom's live value is
// finite, and each has changed only through an event allowed to change it,
// which then names it as changed (so the adapter redraws the scene).
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>

#include "viewer_support/panel_geometry.h"
#include "core/panel_model.h"
#include "reliability.h"

namespace {

using namespace glui_core;

struct viewer_panel {
  panel_model p;
  float rotation[16] = {};
  float zoom = 0.0f;
  int ball, translation;
  viewer_panel() {
    ball = p.add_rotation("Rotacao", 46, rotation);
    p.set_spin(ball, 1.0f);
    p.add_column(false);
    translation = p.add_translation_z("Zoom", 32, &zoom);
    p.set_speed(translation, 0.02f);
  }
};

class event_source {
 public:
  explicit event_source(unsigned seed) : rng_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Mostly on or near the controls, sometimes anywhere an int reaches.
  int coordinate(int centre) {
    static const int ends[] = {INT_MIN, INT_MIN + 1, -1, 0, INT_MAX - 1, INT_MAX};
    switch (below(8)) {
      case 0: return ends[below(6)];
      case 1: return between(INT_MIN, INT_MAX);
      case 2: return between(-2000, 2000);
      default: return centre + between(-40, 40);
    }
  }

  modifiers mods() {
    const int bits = below(8);
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
  }

  // Mostly a few milliseconds on; sometimes a jump either way or an end of
  // the clock's range.
  time_ms tick() {
    switch (below(50)) {
      case 0: return now_ = LLONG_MIN + below(3);
      case 1: return now_ = LLONG_MAX - below(3);
      case 2: return now_ = std::uniform_int_distribution<time_ms>(LLONG_MIN, LLONG_MAX)(rng_);
      case 3: return now_ = now_ < LLONG_MIN + 100000 ? LLONG_MIN : now_ - between(0, 100000);
      default: return now_ = now_ > LLONG_MAX - 200 ? LLONG_MAX : now_ + between(0, 200);
    }
  }

 private:
  std::mt19937 rng_;
  time_ms now_ = 0;
};

TEST(PanelFuzz, RandomEventsKeepTheLiveValuesSoundAndChangeThemOnlyAsAllowed) {
  event_source in(reliability::run_seed());
  viewer_panel v;
  panel_model &p = v.p;
  const key keys[] = {key::tab, key::space, key::left, key::right, key::up, key::down, key::other};
  const auto start = std::chrono::steady_clock::now();
  long long events = 0;
  for (; events < 5000000; ++events) {
    if (events % 4096 == 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(3))
      break;
    float rotation_before[16];
    std::memcpy(rotation_before, v.rotation, sizeof rotation_before);
    const float zoom_before = v.zoom;
    const int active = p.active();
    const bool dragging = p.dragging(), spinning = p.has_idle_work();

    // What this event may change: the ball or the zoom.
    bool ball_may = false, zoom_may = false;
    const char *what = "";
    outcome o;
    const int kind = in.below(100);
    if (kind < 12) {
      what = "press";
      const int centre_x = in.below(2) ? panel_geometry::ball_x : panel_geometry::zoom_x;
      o = p.press(in.below(3) ? mouse_button::left : mouse_button::other,
                  in.coordinate(centre_x), in.coordinate(panel_geometry::ball_y), in.mods());
    } else if (kind < 55) {
      what = "motion";
      ball_may = dragging && active == v.ball;
      zoom_may = dragging && active == v.translation;
      o = p.motion(in.coordinate(60), in.coordinate(panel_geometry::ball_y), in.tick());
    } else if (kind < 67) {
      what = "release";
      o = p.release(in.below(3) ? mouse_button::left : mouse_button::other, in.tick());
    } else if (kind < 82) {
      what = "key";
      const key k = keys[in.below(7)];
      const bool arrow = k == key::left || k == key::right || k == key::up || k == key::down;
      ball_may = arrow && active == v.ball;
      zoom_may = arrow && active == v.translation;
      o = p.key_press(k, in.mods());
    } else if (kind < 99) {
      what = "idle pass";
      ball_may = spinning;
      o = p.idle_step();
    } else if (in.below(2)) {
      what = "reset";
      ball_may = true;
      o = p.reset(v.ball);
    } else {
      what = "spin setting";
      static const float factors[] = {1.0f, 0.5f, 0.0f, -1.0f, 2.0f, 1e-30f, NAN, INFINITY};
      p.set_spin(v.ball, factors[in.below(8)]);
    }

    const bool ball_changed = std::memcmp(rotation_before, v.rotation, sizeof rotation_before) != 0;
    const bool zoom_changed = std::memcmp(&zoom_before, &v.zoom, sizeof zoom_before) != 0;
    const std::string fault = reliability::rotation_fault(v.rotation);
    if (!fault.empty() || !std::isfinite(v.zoom) || (ball_changed && !ball_may) ||
        (zoom_changed && !zoom_may) || (ball_changed && o.changed != v.ball) ||
        (zoom_changed && o.changed != v.translation)) {
      FAIL() << "event " << events << " (" << what << "): rotation "
             << (fault.empty() ? "fine" : fault) << (ball_changed ? ", changed" : "") << "; zoom "
             << zoom_before << " -> " << v.zoom << "; outcome names control " << o.changed;
    }
  }
  std::printf("events run: %lld\n", events);
}

}  // namespace
