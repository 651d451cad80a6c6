// What the reliability cases share: the seed of a random run, which can be
// set from outside to repeat a run, and the check that a matrix the viewer
// or the toolkit keeps is still a pure rotation.
#ifndef TESTS_RELIABILITY_RELIABILITY_H
#define TESTS_RELIABILITY_RELIABILITY_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "viewer_support/ball_model.h"

namespace reliability {

// $RELIABILITY_SEED when set, else a fresh seed. Printed either way, so that
// a failing run can be repeated exactly.
inline unsigned run_seed() {
  const char *given = std::getenv("RELIABILITY_SEED");
  const unsigned seed = given && *given ? unsigned(std::strtoul(given, nullptr, 10))
                                        : std::random_device()();
  std::printf("seed %u (RELIABILITY_SEED=%u repeats this run)\n", seed, seed);
  return seed;
}

// Empty when the 16 floats (column-major) are a pure rotation: every one
// finite, the 3x3 part orthonormal within `tolerance` with determinant +1,
// no translation and no projection. Otherwise says what is wrong.
inline std::string rotation_fault(const float *m, double tolerance = 1e-5) {
  char why[64] = "";
  for (int i = 0; i < 16 && !*why; ++i) {
    const bool rotation_part = i < 12 && i % 4 != 3;
    const float fixed = i == 15 ? 1.0f : 0.0f;
    if (!std::isfinite(m[i]) || (!rotation_part && m[i] != fixed))
      std::snprintf(why, sizeof why, "element %d is %g", i, double(m[i]));
  }
  if (*why) return why;
  const double error = ball_model::rotation_error(std::vector<float>(m, m + 16));
  if (!(error <= tolerance)) std::snprintf(why, sizeof why, "off a rotation by %g", error);
  return why;
}

inline std::string rotation_fault(const std::vector<float> &m, double tolerance = 1e-5) {
  return m.size() == 16 ? rotation_fault(m.data(), tolerance) : "not 16 floats";
}

}  // namespace reliability

#endif
