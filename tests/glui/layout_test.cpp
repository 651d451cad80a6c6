// Layout numbers: control sizes, the viewer's two-control panel, stacking
// and column breaks, docking at the bottom edge, and the viewport area.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "core/layout.h"

namespace glui_core {
// Kept in the namespace of rect, where gtest finds it by argument-dependent lookup; without it a
// failed comparison would print the raw bytes.
std::ostream &operator<<(std::ostream &os, const rect &r) {
  return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
}  // namespace glui_core

namespace {

using namespace glui_core;

// "Rotacao" and "Zoom" in freeglut's 12-point Helvetica.
constexpr int rotacao_w = 46;
// Plus 6 this is only 38, so Zoom takes the width of the square, while Rotacao's 46 gives 52.
constexpr int zoom_w = 32;

TEST(ControlWidth, AtLeastTheSquareAndAtLeastLabelPlusSix) {
  const struct {
    int label, width;
  } cases[] = {{rotacao_w, 52}, {zoom_w, 50}, {44, 50}, {45, 51},
               {0, 50},         {-40, 50},    {200, 206}};
  for (const auto &c : cases) EXPECT_EQ(control_width(c.label), c.width) << c.label;
}

TEST(PackViewerPanel, BallAtSixZoomAtSixtyFiveEightyHigh) {
  // Each item is label width, starts a new column, has a bar. The second x is 6 + 52 + 7 = 65, and
  // the content is 65 + 50 + 6 = 121 wide and 6 + 68 + 6 = 80 high.
  const panel_layout l = pack({{rotacao_w, false, false}, {zoom_w, true, false}});
  ASSERT_EQ(l.controls.size(), 2u);
  EXPECT_EQ(l.controls[0], (rect{6, 6, 52, 68}));
  EXPECT_EQ(l.controls[1], (rect{65, 6, 50, 68}));
  // The square is centred in its control: 6 + (52 - 50) / 2 = 7.
  EXPECT_EQ(active_square(l.controls[0]), (rect{7, 6, 50, 50}));
  EXPECT_EQ(active_square(l.controls[1]), (rect{65, 6, 50, 50}));
  EXPECT_EQ(label_strip(l.controls[0]), (rect{6, 56, 52, 18}));
  EXPECT_EQ(label_strip(l.controls[1]), (rect{65, 56, 50, 18}));
  EXPECT_EQ(l.content_h, 80);
  EXPECT_EQ(l.content_w, 121);
  EXPECT_TRUE(l.bars.empty());
}

TEST(PackViewerPanel, ABarIsDrawnInTheGapAndMovesNothing) {
  const panel_layout l = pack({{rotacao_w, false, false}, {zoom_w, true, true}});
  EXPECT_EQ(l.controls[1].x, 65);
  ASSERT_EQ(l.bars.size(), 1u);
  EXPECT_EQ(l.bars[0], (rect{60, 6, 2, 68}));
  // The gap runs from the first control's right edge, 6 + 52 = 58, to the second's left edge at
  // 65.
  EXPECT_GT(l.bars[0].x, 58);
  EXPECT_LT(l.bars[0].x + l.bars[0].w, 65);
}

struct pack_case {
  const char *name;
  // A break flag left out means no new column, so plain {0} items stack.
  std::vector<layout_item> items;
  std::vector<rect> controls;
  int content_w, content_h;
};

class Pack : public ::testing::TestWithParam<pack_case> {};

TEST_P(Pack, PlacesControls) {
  const pack_case &c = GetParam();
  const panel_layout l = pack(c.items);
  EXPECT_EQ(l.controls, c.controls);
  EXPECT_EQ(l.content_w, c.content_w);
  EXPECT_EQ(l.content_h, c.content_h);
}

// Stacked controls are 3 apart: 6 + 68 + 3 = 77, then 148. A new column starts 7 past the widest
// control of the one before, 6 + 106 + 7 = 119, and returns to the top; narrower controls are not
// stretched. The height follows the tallest column, and an empty panel is just its two margins of
// 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pack,
    ::testing::Values(
        pack_case{"empty", {}, {}, 12, 12},
        pack_case{"stacked_three_apart", {{0}, {0}, {0}},
                  {{6, 6, 50, 68}, {6, 77, 50, 68}, {6, 148, 50, 68}}, 62, 222},
        pack_case{"break_first_is_ignored", {{rotacao_w, true, true}},
                  {{6, 6, 52, 68}}, 64, 80},
        pack_case{"column_after_widest", {{0}, {100}, {0, true}},
                  {{6, 6, 50, 68}, {6, 77, 106, 68}, {119, 6, 50, 68}}, 175, 151},
        pack_case{"three_columns", {{0}, {0, true}, {0, true}},
                  {{6, 6, 50, 68}, {63, 6, 50, 68}, {120, 6, 50, 68}}, 176, 80}),
    [](const auto &info) { return std::string(info.param.name); });

struct dock_case {
  const char *name;
  int window_w, window_h;
  std::vector<docked_panel> panels;
  // One rect per panel in the order given, with y measured down from the window's top.
  std::vector<rect> expected;
};

class Dock : public ::testing::TestWithParam<dock_case> {};

TEST_P(Dock, BottomPanelsSpanTheWidthOnTheBottomEdge) {
  const dock_case &c = GetParam();
  EXPECT_EQ(dock(c.window_w, c.window_h, c.panels), c.expected);
}

const docked_panel viewer_panel{dock_side::bottom, 121, 80};
// A panel keeps its height and at least its content width, so in a window 50 high it starts at 50
// - 80 = -30. Sizes never drop below 1, which puts the empty panel at 10 - 1 = 9. The first panel
// takes the edge and the next sits on it: 420 - 40 = 380.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dock,
    ::testing::Values(
        dock_case{"start_up", 500, 500, {viewer_panel}, {{0, 420, 500, 80}}},
        dock_case{"wider", 900, 300, {viewer_panel}, {{0, 220, 900, 80}}},
        dock_case{"narrower_than_content", 100, 500, {viewer_panel}, {{0, 420, 121, 80}}},
        dock_case{"shorter_than_panel", 500, 50, {viewer_panel}, {{0, -30, 500, 80}}},
        dock_case{"zero_size", 0, 0, {viewer_panel}, {{0, -80, 121, 80}}},
        dock_case{"empty_panel_never_empty_window", -5, 10,
                  {{dock_side::bottom, 0, 0}}, {{0, 9, 1, 1}}},
        dock_case{"two_stack_upward", 500, 500,
                  {viewer_panel, {dock_side::bottom, 200, 40}},
                  {{0, 420, 500, 80}, {0, 380, 500, 40}}}),
    [](const auto &info) { return std::string(info.param.name); });

struct area_case {
  const char *name;
  int window_w, window_h;
  std::vector<placed_panel> panels;
  // Here y counts up from the bottom edge, so a bottom panel of 80 gives y 80.
  rect expected;
};

class ViewportArea : public ::testing::TestWithParam<area_case> {};

TEST_P(ViewportArea, LeavesThePanelsOutClampedAtZero) {
  const area_case &c = GetParam();
  EXPECT_EQ(viewport_area(c.window_w, c.window_h, c.panels), c.expected);
}

const placed_panel bottom80{dock_side::bottom, 500, 80};
// In "all_sides" the width is 500 - 40 - 60 = 400 and the height 500 - 30 - 80 = 390. The offset
// stays at 80 even when the window is shorter; only the size is clamped. In "huge_panel" the two
// heights add up past an int, and y must stop at INT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewportArea,
    ::testing::Values(
        area_case{"no_panels", 640, 480, {}, {0, 0, 640, 480}},
        area_case{"start_up", 500, 500, {bottom80}, {0, 80, 500, 420}},
        area_case{"taller", 500, 900, {bottom80}, {0, 80, 500, 820}},
        area_case{"wider", 1200, 500, {bottom80}, {0, 80, 1200, 420}},
        area_case{"one_row_left", 500, 81, {bottom80}, {0, 80, 500, 1}},
        area_case{"exactly_panel", 500, 80, {bottom80}, {0, 80, 500, 0}},
        area_case{"shorter_than_panel", 500, 30, {bottom80}, {0, 80, 500, 0}},
        area_case{"zero_window", 0, 0, {bottom80}, {0, 80, 0, 0}},
        area_case{"negative_window", -10, -10, {bottom80}, {0, 80, 0, 0}},
        area_case{"all_sides", 500, 500,
                  {{dock_side::top, 500, 30}, bottom80,
                   {dock_side::left, 40, 500}, {dock_side::right, 60, 500}},
                  {40, 80, 400, 390}},
        area_case{"huge_panel", INT_MAX, INT_MAX,
                  {{dock_side::bottom, 1, INT_MAX}, {dock_side::bottom, 1, INT_MAX}},
                  {0, INT_MAX, INT_MAX, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Rect, ContainsItsTopLeftNotItsFarEdges) {
  const rect r{6, 6, 52, 68};
  EXPECT_TRUE(r.contains(6, 6));
  // The last pixel inside: 6 + 52 - 1 = 57 and 6 + 68 - 1 = 73.
  EXPECT_TRUE(r.contains(57, 73));
  EXPECT_FALSE(r.contains(58, 10));
  EXPECT_FALSE(r.contains(10, 74));
  EXPECT_FALSE(r.contains(5, 10));
  // Subtracting the rect's 6 from INT_MIN in int would overflow, so the extremes guard the way the
  // comparison is written.
  EXPECT_FALSE(r.contains(INT_MIN, INT_MIN));
  EXPECT_FALSE(r.contains(INT_MAX, INT_MAX));
}

}  // namespace
