// The hidden passes' pace: each case runs passes at given times, shown or
// hidden, then asks how long a pass asked for later must wait.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/idle_pace.h"

namespace {

using glui_core::idle_pace;
using glui_core::min_hidden_period_ms;

struct pass {
  double at;
  bool hidden;
};

// Passes `every` ms apart from 0, n of them, all shown or all hidden.
std::vector<pass> run_of(int n, double every, bool hidden, double from = 0) {
  std::vector<pass> out;
  for (int i = 0; i < n; ++i) out.push_back({from + i * every, hidden});
  return out;
}

std::vector<pass> operator+(std::vector<pass> a, const std::vector<pass> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct pace_case {
  const char *name;
  std::vector<pass> passes;
  double asked_at;  // after the last pass
  bool hidden;
  double wait;  // how long the pass asked for must wait
};

void PrintTo(const pace_case &c, std::ostream *os) { *os << c.name; }

class IdlePace : public ::testing::TestWithParam<pace_case> {};

TEST_P(IdlePace, AHiddenPassWaitsForItsTurn) {
  const pace_case &c = GetParam();
  idle_pace pace;
  for (const pass &p : c.passes) {
    EXPECT_EQ(pace.wait_ms(p.at, p.hidden), 0) << "a pass at " << p.at << " due";
    pace.ran(p.at, p.hidden);
  }
  EXPECT_NEAR(pace.wait_ms(c.asked_at, c.hidden), c.wait, 1e-6);
}

constexpr double m = min_hidden_period_ms;

INSTANTIATE_TEST_SUITE_P(
    Cases, IdlePace,
    ::testing::Values(
        pace_case{"shown_never_waits", run_of(100, 1, false), 99.1, false, 0},
        pace_case{"the_first_pass_hidden_runs_at_once", {}, 5, true, 0},
        pace_case{"hidden_from_the_start_one_a_refresh", run_of(1, 0, true), 3, true, m - 3},
        // Shown faster than a display refreshes: hidden, one pass a refresh.
        pace_case{"fast_shown_hidden_one_a_refresh", run_of(200, 2, false), 399, true, m - 1},
        // Shown slower: hidden, no faster than shown.
        pace_case{"slow_shown_hidden_as_slow", run_of(50, 40, false), 1970, true, 40 - 10},
        pace_case{"hidden_passes_keep_the_shown_period",
                  run_of(50, 40, false) + run_of(20, 40, true, 2000), 2770, true, 40 - 10},
        // The long gap while hidden is not a shown period: shown again at
        // 2 ms a pass, hidden again, still one a refresh.
        pace_case{"the_gap_while_hidden_is_no_shown_period",
                  run_of(200, 2, false) + run_of(5, 1000, true, 1000) + run_of(3, 2, false, 10000),
                  10004 + 5, true, m - 5},
        // One slow shown pass among fast ones barely moves the period.
        pace_case{"one_slow_pass_barely_counts",
                  run_of(200, 2, false) + run_of(200, 2, false, 900), 1298 + 1, true, m - 1},
        pace_case{"late_asked_runs_at_once", run_of(200, 2, false) + run_of(1, 0, true, 500), 600,
                  true, 0}),
    [](const ::testing::TestParamInfo<pace_case> &i) { return std::string(i.param.name); });

}  // namespace
