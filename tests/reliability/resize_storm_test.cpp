// Hundreds of seeded random window sizes, the awkward ones included: 1 x 1,
// heights that leave the scene no room (up to the panel's 80 pixels) or just
// a little, widths up to 2000, very wide and very tall windows. After each
// one settles the panel lies along the bottom edge at its full height, the
// projection follows the free area's shape (or keeps the last one while
// there is none) and nothing is non-finite; at the end, back at 500 x 500,
// the picture is the scene's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "viewer_support/panel_geometry.h"
#include "viewer_support/scene_model.h"
#include "viewer_support/viewer_session.h"
#include "reliability.h"

namespace {

constexpr int panel_h = panel_geometry::height;
constexpr int panel_content_w = panel_geometry::packed_width;

struct size2 {
  int w, h;
};

// The sizes to try: the corner cases first, then random ones, no two in a
// row of the same height (so each one moves the panel, and its new place
// shows the viewer has caught up).
std::vector<size2> sizes_to_try(unsigned seed, int count) {
  std::vector<size2> sizes = {{1, 1},      {2000, 90}, {90, 1000}, {2000, 1},  {1, 1000},
                              {120, 80},   {121, 81},  {500, 79},  {500, 81},  {2000, 1000},
                              {1279, 1023}, {7, 2},    {640, 80},  {640, 82},  {3, 600}};
  std::mt19937 rng(seed);
  const auto between = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  while (int(sizes.size()) < count) {
    size2 s{between(0, 3) ? between(1, 2000) : between(1, 130), 0};
    switch (between(0, 3)) {
      case 0: s.h = between(1, panel_h); break;                // no free height
      case 1: s.h = between(panel_h + 1, panel_h + 10); break; // just above
      default: s.h = between(1, 1000); break;
    }
    if (s.h != sizes.back().h) sizes.push_back(s);
  }
  return sizes;
}

TEST(ResizeStorm, PanelStaysDockedAndTheProjectionFollowsTheFreeArea) {
  const std::vector<size2> sizes = sizes_to_try(reliability::run_seed(), 400);
  viewer_session viewer;
  const process_memory memory = viewer.memory();
  float aspect = 500.0f / 420.0f;  // the free area's shape at start
  int since_picture = 0, pictures = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const size2 s = sizes[i];
    if (s.h > panel_h) aspect = float(double(s.w) / double(s.h - panel_h));
    const xharness::rect panel{0, s.h - panel_h, std::max(s.w, panel_content_w), panel_h};
    xharness::resize(viewer.dpy(), viewer.window(), s.w, s.h);
    float seen = NAN;
    xharness::patience settling = viewer.patience();
    const bool settled = xharness::wait_until(
        [&] {
          seen = memory.value("view_aspect");
          return viewer.rect().w == s.w && viewer.rect().h == s.h &&
                 viewer.panel_rect() == panel && seen == aspect;
        },
        settling, 0.005);
    ASSERT_TRUE(settled) << "size " << i << ", " << s.w << "x" << s.h << ": the window is "
                         << to_string(viewer.rect()) << ", the panel "
                         << to_string(viewer.panel_rect())
                         << " (expected " << to_string(panel) << "), view_aspect " << seen
                         << " (expected " << aspect << ")";
    ASSERT_TRUE(viewer.alive()) << viewer.process().output();

    // Now and then, when the window is on screen whole, the scene itself
    // shows that the viewport is the free area.
    const bool on_screen = viewer.rect().x + s.w <= 1280 && viewer.rect().y + s.h <= 1024;
    if (s.h > panel_h && on_screen && ++since_picture >= 15) {
      since_picture = 0;
      ++pictures;
      EXPECT_TRUE(same_picture(viewer.scene_area(), reference_scene(s.w, s.h),
                               current_test_name() + "-" + std::to_string(i)))
          << "size " << i << ", " << s.w << "x" << s.h;
    }
  }
  const auto no_room = std::count_if(sizes.begin(), sizes.end(),
                                     [](size2 s) { return s.h <= panel_h; });
  std::printf("sizes tried: %zu, %d of them leaving the scene no height; %d pictures checked\n",
              sizes.size(), int(no_room), pictures);

  viewer.resize(500, 500);
  EXPECT_EQ(memory.value("view_aspect"), 500.0f / 420.0f);
  EXPECT_TRUE(same_picture(viewer.scene_area(), reference_scene(500, 500), current_test_name()));
}

}  // namespace
