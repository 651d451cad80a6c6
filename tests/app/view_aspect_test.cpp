// The aspect ratio the reshape callback keeps for the scene's free area.
#include <gtest/gtest.h>

#include <cmath>

#include "app/callbacks.h"

namespace {

struct aspect_case {
  float previous;
  int width, height;
  float expected;
};

class ViewAspect : public ::testing::TestWithParam<aspect_case> {};

TEST_P(ViewAspect, IsWidthOverHeightAndStaysFiniteForAnEmptyArea) {
  const aspect_case c = GetParam();
  const float got = next_view_aspect(c.previous, c.width, c.height);
  EXPECT_TRUE(std::isfinite(got));
  EXPECT_FLOAT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FreeAreas, ViewAspect,
    ::testing::Values(aspect_case{0, 500, 420, 500.0f / 420.0f},  // first reshape
                      aspect_case{1.19f, 700, 420, 700.0f / 420.0f},
                      aspect_case{1, 1, 1, 1},
                      aspect_case{2, 1, 4000, 1.0f / 4000.0f},
                      aspect_case{1.19f, 500, 0, 1.19f},  // window no taller than the panel
                      aspect_case{1.19f, 0, 300, 1.19f},
                      aspect_case{0, 500, 0, 0}));

}  // namespace
