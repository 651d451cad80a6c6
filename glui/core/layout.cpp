// Layout numbers of a panel and of the panels docked in a window (see
// layout.h).
#include "layout.h"

#include <algorithm>
#include <climits>

namespace glui_core {

namespace {
// Turns sizes into rectangles without keeping anything between calls. pack places a panel's
// controls and separator bars and yields its content size; dock takes such sizes and places whole
// panels in a window; viewport_area subtracts the placed panels from that window. The sums in dock
// and viewport_area run in long long and are clamped to int only at the end, so extreme sizes
// saturate instead of overflowing.
int clamp_int(long long v) {
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}
}  // namespace

// The right and bottom edges are outside, so an empty rectangle contains nothing. The sums are
// 64-bit because x + w could overflow an int.
bool rect::contains(int px, int py) const {
  return px >= x && py >= y && static_cast<long long>(px) < 1LL * x + w &&
         static_cast<long long>(py) < 1LL * y + h;
}

int control_width(int label_width) {
  return std::max(square_side, std::max(label_width, 0) + label_pad);
}

// An odd spare pixel goes to the right: a control 53 wide has its square 1 pixel in, with 2 left
// over.
rect active_square(const rect &c) {
  return {c.x + (c.w - square_side) / 2, c.y, square_side, square_side};
}

rect label_strip(const rect &c) {
  return {c.x, c.y + square_side, c.w, label_strip_h};
}

panel_layout pack(const std::vector<layout_item> &items) {
  panel_layout out;
  int x = margin;         // left edge of the current column
  int y = margin;         // top of the next control in it
  int right = margin;     // right edge of its widest control
  bool empty = true;      // no control in the current column yet
  int bottom = margin;    // lowest control edge of any column
  std::vector<int> bar_x;
  for (const layout_item &item : items) {
    if (item.new_column && !empty) {
      // right needs no reset at a break, since the next control lies wholly beyond it. With right
      // at 58 the bar starts at 60 and the column at 65.
      if (item.bar) bar_x.push_back(right + bar_offset);
      x = right + column_step;
      y = margin;
      empty = true;
    }
    const rect r{x, y, control_width(item.label_width), control_h};
    out.controls.push_back(r);
    right = std::max(right, r.x + r.w);
    bottom = std::max(bottom, r.y + r.h);
    y = r.y + r.h + stack_gap;
    empty = false;
  }
  out.content_w = right + margin;
  out.content_h = bottom + margin;
  // Bars wait until every control is placed, because a later column may be the tallest and sets
  // their height.
  for (int bx : bar_x)
    out.bars.push_back({bx, margin, bar_w, out.content_h - 2 * margin});
  return out;
}

std::vector<rect> dock(int window_w, int window_h,
                       const std::vector<docked_panel> &panels) {
  std::vector<rect> out;
  long long bottom_edge = window_h;
  for (const docked_panel &p : panels) {
    if (p.side != dock_side::bottom) {
      out.push_back({0, 0, std::max(p.content_w, 1), std::max(p.content_h, 1)});
      continue;
    }
    const int w = std::max({window_w, p.content_w, 1});
    const int h = std::max(p.content_h, 1);
    // In a window 100 high, bottom panels of 80 and 40 get y = 20 and then y = -20.
    bottom_edge -= h;
    out.push_back({0, clamp_int(bottom_edge), w, h});
  }
  return out;
}

rect viewport_area(int window_w, int window_h,
                   const std::vector<placed_panel> &panels) {
  long long x = 0, y = 0, w = window_w, h = window_h;
  for (const placed_panel &p : panels) {
    switch (p.side) {
      case dock_side::bottom: y += p.h; h -= p.h; break;
      case dock_side::top: h -= p.h; break;
      case dock_side::left: x += p.w; w -= p.w; break;
      case dock_side::right: w -= p.w; break;
    }
  }
  auto up = [](long long v) { return clamp_int(std::max(v, 0LL)); };
  return {up(x), up(y), up(w), up(h)};
}

}  // namespace glui_core
