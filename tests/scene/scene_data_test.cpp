// The floor grid and the box as data: coverage, steps, winding and normals,
// checked without a GL context.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <vector>

#include "scene/box.h"
#include "scene/frame.h"
#include "scene/grid.h"

namespace {

glm::dvec3 corner(const box_face &f, int i, glm::dvec3 half) {
  const auto &c = f.corners[i];
  return {c[0] * half.x, c[1] * half.y, c[2] * half.z};
}

glm::dvec3 face_normal(const box_face &f) { return {f.normal[0], f.normal[1], f.normal[2]}; }

TEST(Box, SixQuadsWoundCounterClockwiseSeenFromOutside) {
  const glm::dvec3 half(3, 1, 5);
  for (const box_face &f : box_faces) {
    const glm::dvec3 n = face_normal(f);
    EXPECT_DOUBLE_EQ(glm::length(n), 1.0);
    // The face lies in the plane its normal points out of, at the half extent.
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(glm::dot(corner(f, i, half), n), glm::dot(glm::abs(n), half));
    // Every consecutive triple turns counter-clockwise about the outward normal.
    for (int i = 0; i < 4; ++i) {
      const glm::dvec3 a = corner(f, i, half), b = corner(f, (i + 1) % 4, half),
                       c = corner(f, (i + 2) % 4, half);
      EXPECT_GT(glm::dot(glm::cross(b - a, c - b), n), 0.0) << "corner " << i;
    }
  }
}

TEST(Box, CoversTheFullExtentAndEndsOnTheTopNormal) {
  glm::dvec3 lo(1e9), hi(-1e9);
  const glm::dvec3 half(3, 1, 5);
  for (const box_face &f : box_faces)
    for (int i = 0; i < 4; ++i) {
      lo = glm::min(lo, corner(f, i, half));
      hi = glm::max(hi, corner(f, i, half));
    }
  EXPECT_EQ(lo, glm::dvec3(-3, -1, -5));
  EXPECT_EQ(hi, glm::dvec3(3, 1, 5));
  EXPECT_EQ(face_normal(box_faces.back()), glm::dvec3(0, 1, 0));
}

// A face is drawn when the eye is on the side its normal points to.
int faces_seen_from(glm::dvec3 eye, glm::dvec3 half) {
  int seen = 0;
  for (const box_face &f : box_faces)
    if (glm::dot(eye - corner(f, 0, half), face_normal(f)) > 0) ++seen;
  return seen;
}

TEST(Box, AtMostThreeFacesFaceAnEyeOutsideAndNoneAnEyeInside) {
  const glm::dvec3 half(3, 1, 5);
  const glm::dvec3 outside[] = {{0, 0, 20}, {20, 20, 20}, {-7, 3, -9}, {0, -4, 0}, {4, 0.5, 0}};
  for (glm::dvec3 eye : outside) {
    EXPECT_GE(faces_seen_from(eye, half), 1);
    EXPECT_LE(faces_seen_from(eye, half), 3);
  }
  const glm::dvec3 inside[] = {{0, 0, 0}, {2.9, 0.9, -4.9}, {-1, 0, 3}};
  for (glm::dvec3 eye : inside) EXPECT_EQ(faces_seen_from(eye, half), 0);
}

class Grid : public ::testing::Test {
 protected:
  void SetUp() override { make_grid(slab_width, slab_depth, v.data()); }
  glm::dvec3 vertex(int strip, int i) const {
    const double *p = &v[3 * (size_t(strip) * grid_strip_vertices + i)];
    return {p[0], p[1], p[2]};
  }
  std::vector<double> v = std::vector<double>(grid_coordinates);
};

TEST_F(Grid, StripsCoverTheSlabTop) {
  glm::dvec3 lo(1e9), hi(-1e9);
  for (int r = 0; r < grid_rows; ++r)
    for (int i = 0; i < grid_strip_vertices; ++i) {
      lo = glm::min(lo, vertex(r, i));
      hi = glm::max(hi, vertex(r, i));
    }
  EXPECT_EQ(lo, glm::dvec3(0, 0, 0));
  EXPECT_EQ(hi, glm::dvec3(6, 0, 10));
}

TEST_F(Grid, StripsAlternateRowEdgesInTenthSteps) {
  for (int r : {0, 1, 57, 99}) {
    for (int i = 0; i < grid_strip_vertices; ++i) {
      const glm::dvec3 p = vertex(r, i);
      EXPECT_DOUBLE_EQ(p.x, (i / 2) * 0.1) << r << "," << i;
      EXPECT_DOUBLE_EQ(p.z, (r + i % 2) * 0.1) << r << "," << i;
    }
  }
}

TEST_F(Grid, EveryTriangleFacesUp) {
  // In a strip, triangle k is (k, k+1, k+2) with every odd one's order
  // swapped by GL, so all of them must wind counter-clockwise seen from +y.
  for (int r = 0; r < grid_rows; ++r)
    for (int k = 0; k + 2 < grid_strip_vertices; ++k) {
      glm::dvec3 a = vertex(r, k), b = vertex(r, k + 1), c = vertex(r, k + 2);
      if (k % 2) std::swap(a, b);
      ASSERT_GT(glm::cross(b - a, c - a).y, 0.0) << "strip " << r << " triangle " << k;
    }
}

}  // namespace
