// The pointer clock: what each release's callback takes, for pointer events
// seen in the window system's order, however many wait before the program
// handles them and however long the gaps between them. Each case is a script
// of events and takes; a take says the count of recent motions it must get
// (or none), and what the clock keeps stays within the case's bound
// throughout.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/pointer_clock.h"

namespace {

using namespace glui_core;

constexpr unsigned button1 = 1u << 8, button3 = 1u << 10, button5 = 1u << 12;
// X's buttons 6 and up, in the place freeglut reads them from an XInput 2
// event's buttons (button 6 as 1 << 14, button 8 as 1 << 16).
constexpr unsigned button6 = 1u << 14, button8 = 1u << 16;
constexpr int a = 3, b = 4;  // two panels' GLUT windows
constexpr window_ms top = 0xffffffffu;  // the last ms before the clock wraps

struct step {
  enum { motion, release, take } kind;
  int window;
  unsigned held_or_button;
  int x, y;
  window_ms t;
  std::optional<int> taken;  // a take's count
};

step motion(int w, unsigned held, window_ms t) { return {step::motion, w, held, 0, 0, t, {}}; }
step release(int w, unsigned button, int x, int y, window_ms t) {
  return {step::release, w, button, x, y, t, {}};
}
step take(int w, unsigned button, int x, int y, std::optional<int> taken) {
  return {step::take, w, button, x, y, 0, taken};
}

// What a clock may keep for one panel's drag with its release waiting: a
// moment for each millisecond of the last rest_after_ms, both ends counted,
// and the release.
constexpr std::size_t one_drag = rest_after_ms + 1 + 1;

struct clock_case {
  // Where no bound is given: a moment for each millisecond of the rest time
  // in each of the two panels, and every release of the script waiting.
  clock_case(std::string n, std::vector<step> s, std::optional<std::size_t> bound = std::nullopt)
      : name(std::move(n)), steps(std::move(s)), kept_at_most(bound) {
    if (kept_at_most) return;
    std::size_t releases = 0;
    for (const step &e : steps) releases += e.kind == step::release;
    kept_at_most = 2 * (rest_after_ms + 1) + releases;
  }
  std::string name;
  std::vector<step> steps;
  std::optional<std::size_t> kept_at_most;
};

void PrintTo(const clock_case &c, std::ostream *os) { *os << c.name; }

// `n` motions with `held`, from t0 on, `gap_ms` apart.
void add_motions(std::vector<step> &s, int w, unsigned held, int n, window_ms t0, window_ms gap_ms) {
  for (int i = 0; i < n; ++i) s.push_back(motion(w, held, t0 + window_ms(i) * gap_ms));
}

std::vector<clock_case> cases() {
  std::vector<clock_case> out;
  const auto with_motions = [](int n, window_ms t0, window_ms gap_ms, std::vector<step> then) {
    std::vector<step> s;
    add_motions(s, a, button1, n, t0, gap_ms);
    s.insert(s.end(), then.begin(), then.end());
    return s;
  };
  // Several hundred motions, 1 ms apart from 1000 to 1299, all waiting.
  out.push_back({"several_hundred_motions_let_go_while_moving",
                 with_motions(300, 1000, 1, {release(a, 1, 9, 9, 1300), take(a, 1, 9, 9, 100)})});
  out.push_back({"several_hundred_motions_held_still_400ms",
                 with_motions(300, 1000, 1, {release(a, 1, 9, 9, 1699), take(a, 1, 9, 9, 0)})});
  out.push_back({"several_hundred_motions_in_one_ms",
                 with_motions(400, 5000, 0, {release(a, 1, 9, 9, 5000), take(a, 1, 9, 9, 400)})});
  out.push_back({"rest_time_is_100ms_or_less",
                 with_motions(3, 1000, 50, {release(a, 1, 9, 9, 1200), take(a, 1, 9, 9, 1)})});
  // Releases at one pixel, waiting together: each callback takes its own.
  out.push_back({"the_same_pixel_again",
                 with_motions(2, 100, 5,
                              {release(a, 1, 5, 5, 106), motion(a, button1, 200),
                               release(a, 1, 5, 5, 700), motion(a, button1, 800),
                               release(a, 1, 5, 5, 801), take(a, 1, 5, 5, 2),
                               take(a, 1, 5, 5, 0), take(a, 1, 5, 5, 1), take(a, 1, 5, 5, {})})});
  // Several hundred releases wait; none is lost.
  {
    std::vector<step> s;
    for (int i = 0; i < 300; ++i) {
      const window_ms t = 1000 + window_ms(i) * 1000;
      if (i % 2) s.push_back(motion(a, button1, t - 10));
      s.push_back(release(a, 1, 7, 7, t));
    }
    for (int i = 0; i < 300; ++i) s.push_back(take(a, 1, 7, 7, i % 2));
    out.push_back({"several_hundred_releases_waiting", s});
  }
  // A release whose callback never comes (another button's, or GLUT
  // dropped it) goes with the next callback's; a passive motion (no button
  // held) does not count.
  out.push_back({"an_event_no_callback_takes",
                 {motion(a, button1, 100), release(a, 3, 8, 8, 101), motion(a, 0, 102),
                  motion(a, button1, 103), release(a, 1, 6, 6, 104), motion(a, 0, 150),
                  take(a, 1, 6, 6, 2), take(a, 3, 8, 8, {})}});
  out.push_back({"no_release_noted", {motion(a, button1, 100), take(a, 1, 1, 1, {})}});
  out.push_back({"the_release_of_another_pixel_is_not_taken",
                 {release(a, 1, 6, 6, 100), take(a, 1, 6, 7, {}), take(a, 1, 6, 6, 0)}});
  // freeglut hands a motion on only with one of buttons 1 to 5 held (by
  // its reading of the state), else as passive.
  out.push_back({"a_motion_with_another_button_held",
                 {motion(a, button6, 100), motion(a, button8, 101), motion(a, button8 | button6, 102),
                  release(a, 8, 5, 5, 103), motion(a, button3, 104), motion(a, button5, 105),
                  motion(a, button1 | button8, 106), release(a, 1, 5, 5, 107),
                  take(a, 8, 5, 5, 0), take(a, 1, 5, 5, 3)}});
  // Each panel's motions count for its own releases, taken in any order.
  out.push_back({"two_panels",
                 {motion(a, button1, 100), motion(a, button1, 101), motion(b, button1, 150),
                  release(a, 1, 5, 5, 160), release(b, 1, 5, 5, 165), motion(a, button1, 170),
                  release(a, 1, 5, 5, 700), take(b, 1, 5, 5, 1), take(a, 1, 5, 5, 2),
                  take(a, 1, 5, 5, 0), take(b, 1, 5, 5, {})}});
  // The server's clock is 32 bits of milliseconds and wraps.
  out.push_back({"the_wrap_of_the_servers_clock",
                 {motion(a, button1, top - 59), motion(a, button1, top - 9), motion(a, button1, 5),
                  motion(a, button1, 20), release(a, 1, 5, 5, 100), release(a, 1, 5, 5, 121),
                  take(a, 1, 5, 5, 2), take(a, 1, 5, 5, 0)}});
  out.push_back({"held_across_the_wrap",
                 {motion(a, button1, top - 29), release(a, 1, 5, 5, 70), release(a, 1, 5, 5, 71),
                  take(a, 1, 5, 5, 1), take(a, 1, 5, 5, 0)}});
  {
    std::vector<step> s;
    add_motions(s, a, button1, 300, top - 149, 1);
    s.push_back(release(a, 1, 5, 5, 150));
    s.push_back(take(a, 1, 5, 5, 100));
    out.push_back({"several_hundred_motions_across_the_wrap", s, one_drag});
  }
  // Two drags a long gap apart (the viewer left open for weeks, or the
  // clock wrapping between them): a drag, then a click with no motion, a
  // drag held still 400 ms before its release and one let go while moving.
  // A gap of 2^31 ms or more, taken the other way round the clock, would be
  // a step back. Only gaps near a whole number of wraps (2^32 ms, 49.7 days)
  // cannot be told from short ones; the last gap told apart is 201 ms short
  // of one.
  constexpr std::uint64_t day = 24ull * 60 * 60 * 1000, wrap = 1ull << 32;
  const struct {
    const char *name;
    std::uint64_t ms;
  } gaps[] = {{"1_minute", 60 * 1000},      {"10_days", 10 * day},
              {"2p31_less_1ms", (1ull << 31) - 1}, {"2p31ms", 1ull << 31},
              {"2p31_and_1ms", (1ull << 31) + 1},  {"30_days", 30 * day},
              {"40_days", 40 * day},        {"2p32_less_201ms", wrap - 201},
              {"60_days", 60 * day},        {"100_days", 100 * day}};
  const struct {
    const char *name;
    window_ms t;
  } starts[] = {{"from_1s", 1000}, {"from_1s_before_the_wrap", top - 999}};
  for (const auto &gap : gaps) {
    for (const auto &start : starts) {
      std::vector<step> s;
      add_motions(s, a, button1, 300, start.t, 1);
      s.push_back(release(a, 1, 5, 5, start.t + 300));
      s.push_back(take(a, 1, 5, 5, 100));
      // The clock's own wrapping does the rest of the arithmetic.
      const window_ms after = start.t + 299 + window_ms(gap.ms % wrap);
      s.push_back(release(a, 1, 6, 6, after));
      s.push_back(take(a, 1, 6, 6, 0));
      add_motions(s, a, button1, 300, after + 1, 1);
      s.push_back(release(a, 1, 7, 7, after + 700));
      s.push_back(take(a, 1, 7, 7, 0));
      add_motions(s, a, button1, 300, after + 1000, 1);
      s.push_back(release(a, 1, 8, 8, after + 1300));
      s.push_back(take(a, 1, 8, 8, 100));
      out.push_back({std::string("a_gap_of_") + gap.name + "_" + start.name, s, one_drag});
    }
  }
  // 200 s of dragging, a motion a millisecond, 30 days after a drag.
  {
    std::vector<step> s;
    add_motions(s, a, button1, 300, 1000, 1);
    s.push_back(release(a, 1, 5, 5, 1300));
    s.push_back(take(a, 1, 5, 5, 100));
    const window_ms after = 1299 + window_ms(30 * day % wrap);
    add_motions(s, a, button1, 200 * 1000, after, 1);
    s.push_back(release(a, 1, 6, 6, after + 200 * 1000));
    s.push_back(take(a, 1, 6, 6, 100));
    out.push_back({"a_200s_drag_30_days_after_another", s, one_drag});
  }
  // Times a little out of order count as the order of their stamps says;
  // a step back of more than the rest time is a gap of weeks.
  out.push_back({"a_motion_stamped_a_little_early",
                 {motion(a, button1, 1000), motion(a, button1, 1050), motion(a, button1, 1020),
                  motion(a, button1, 1020), motion(a, button1, 1120), release(a, 1, 5, 5, 1119),
                  release(a, 1, 6, 6, 1121), take(a, 1, 5, 5, 4), take(a, 1, 6, 6, 2)},
                 one_drag + 1});
  {
    std::vector<step> s;
    add_motions(s, a, button1, 10, 1000, 1);
    s.push_back(release(a, 1, 5, 5, 1005));
    s.push_back(take(a, 1, 5, 5, 10));
    out.push_back({"motions_stamped_a_little_after_the_release", s, one_drag});
  }
  {
    std::vector<step> s;
    for (int i = 0; i < 300; ++i) s.push_back(motion(a, button1, i % 2 ? 1999 : 2000));
    s.push_back(release(a, 1, 5, 5, 2000));
    s.push_back(take(a, 1, 5, 5, 300));
    s.push_back(motion(a, button1, 2101));
    s.push_back(release(a, 1, 5, 5, 2101));
    s.push_back(take(a, 1, 5, 5, 1));
    out.push_back({"several_hundred_motions_a_little_out_of_order", s, one_drag});
  }
  {
    std::vector<step> s;
    add_motions(s, a, button1, 10, 10000, 1);
    s.push_back(motion(a, button1, 9000));
    s.push_back(release(a, 1, 5, 5, 9001));
    s.push_back(take(a, 1, 5, 5, 1));
    out.push_back({"a_step_back_of_a_second", s, one_drag});
  }
  return out;
}

class PointerClock : public ::testing::TestWithParam<clock_case> {};

TEST_P(PointerClock, EachReleaseCallbackTakesItsOwnCountOfRecentMotions) {
  pointer_clock clock;
  std::size_t most = 0;
  int i = 0;
  for (const step &s : GetParam().steps) {
    switch (s.kind) {
      case step::motion: clock.motion(s.window, s.held_or_button, s.t); break;
      case step::release: clock.release(s.window, s.held_or_button, s.x, s.y, s.t); break;
      case step::take:
        EXPECT_EQ(clock.take_release(s.window, s.held_or_button, s.x, s.y), s.taken) << "step " << i;
        break;
    }
    if (clock.kept() > most) most = clock.kept();
    ++i;
  }
  EXPECT_LE(most, GetParam().kept_at_most.value()) << "the most the clock kept, over " << i << " steps";
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerClock, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return info.param.name; });

// What the core makes of a count: the ball's last turning motion among the
// recent ones spins it, else it was at rest.
TEST(PointerClockRest, TheCountJudgesTheLastTurningMotion) {
  pointer_clock clock;
  for (window_ms t = 0; t < 300; ++t) clock.motion(a, button1, 1000 + t);
  clock.release(a, 1, 5, 5, 1350);  // the last 50 motions are recent
  const release_time r{0, clock.take_release(a, 1, 5, 5)};
  ASSERT_EQ(r.recent_motions, 50);
  EXPECT_FALSE(released_at_rest(0, 49, r));
  EXPECT_TRUE(released_at_rest(0, 50, r));
}

}  // namespace
