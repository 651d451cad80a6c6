// Layout numbers of a panel: control sizes, stacking and column breaks,
// where docked panels go in their window, and the viewport area they leave
// free. Pure functions on plain values; the panel model (panel_model.h) calls
// pack(), the GLUT adapter calls dock() and viewport_area().
//
// Rectangles are in window pixels with (x, y) the top-left corner and y
// growing downward, except viewport_area's result, which is a GL viewport
// (y measured from the bottom).
#ifndef GLUI_CORE_LAYOUT_H
#define GLUI_CORE_LAYOUT_H

#include <vector>

namespace glui_core {

struct rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool contains(int px, int py) const;
  bool operator==(const rect &o) const {
    return x == o.x && y == o.y && w == o.w && h == o.h;
  }
};

constexpr int margin = 6;        // left, top, right and bottom of a panel
constexpr int stack_gap = 3;     // between controls stacked in one column
constexpr int square_side = 50;  // a control's active square
constexpr int label_strip_h = 18;
constexpr int control_h = square_side + label_strip_h;  // 68
constexpr int label_pad = 6;     // a control is at least label + 6 wide
// A column break puts the next column's controls 7 pixels right of the
// previous column's widest control; a separator bar, when asked for, is the
// two-pixel line at offsets 2 and 3 inside that gap. (With the 52-pixel
// "Rotacao" ball at x = 6 this puts the next control at x = 65, as in GLUI.)
constexpr int column_step = 7;
constexpr int bar_offset = 2;
constexpr int bar_w = 2;

// Width of a control whose label measures label_width pixels.
int control_width(int label_width);
// The 50x50 active square, centred in the control's width, at its top.
rect active_square(const rect &control);
// The strip below the square that holds the centred label.
rect label_strip(const rect &control);

// One control as the packer sees it.
struct layout_item {
  int label_width = 0;
  bool new_column = false;  // a column break comes before this control
  bool bar = false;         // ... drawn with a separator bar
};

struct panel_layout {
  std::vector<rect> controls;  // one per item, in order
  std::vector<rect> bars;      // separator bars to draw
  int content_w = 2 * margin;  // right edge of the last column + margin
  int content_h = 2 * margin;  // margin + tallest column + margin
};

// Stacks items top-down from (margin, margin) and starts a new column at
// each break; a break before the first control of a column is ignored.
panel_layout pack(const std::vector<layout_item> &items);

enum class dock_side { top, bottom, left, right };

struct docked_panel {
  dock_side side = dock_side::bottom;
  int content_w = 0;  // packed size of the panel's controls
  int content_h = 0;
};

// Where each panel goes in a window of the given size: a bottom panel is as
// wide as the window (or its content, if wider) and as high as its content,
// and lies on the window's bottom edge; several bottom panels stack upward
// in order. Sizes are at least 1 (GLUT cannot make an empty window); y may
// be negative when the window is shorter than its panels. Panels on other
// sides are not placed by this toolkit and come back as given, at (0, 0).
std::vector<rect> dock(int window_w, int window_h,
                       const std::vector<docked_panel> &panels);

// A panel's side and its size as placed in its window.
struct placed_panel {
  dock_side side = dock_side::bottom;
  int w = 0;
  int h = 0;
};

// The part of a window its panels leave free, as a GL viewport: start from
// (0, 0, w, h); a bottom panel adds its height to y and takes it off h, a top
// one takes it off h, a left one adds its width to x and takes it off w, a
// right one takes it off w; then each of the four is raised to 0 if negative.
rect viewport_area(int window_w, int window_h,
                   const std::vector<placed_panel> &panels);

}  // namespace glui_core

#endif
