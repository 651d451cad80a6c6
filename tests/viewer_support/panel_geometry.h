// Where the viewer's control panel puts things, in the panel's own pixels
// (x right, y down from its top-left corner), as the tests expect them: the
// two controls' squares and labels, the width the two packed controls take,
// and a spot that holds no control.
#ifndef TESTS_VIEWER_SUPPORT_PANEL_GEOMETRY_H
#define TESTS_VIEWER_SUPPORT_PANEL_GEOMETRY_H

#include "viewer_support/scene_model.h"

namespace panel_geometry {

struct box {
  int x, y, w, h;
};

// The panel is as high as the strip it docks in.
constexpr int height = scene_model::panel_height;
// The two controls with their margins; the panel is never narrower.
constexpr int packed_width = 121;

// The "Rotacao" ball's square and the "Zoom" control's square, and the
// labels under them.
constexpr box ball_square{7, 6, 50, 50};
constexpr box zoom_square{65, 6, 50, 50};
constexpr box ball_label{6, 56, 52, 18};
constexpr box zoom_label{65, 56, 50, 18};

// Between the two columns: background only.
constexpr box column_gap{59, 2, 5, 76};

// The squares' centres (32, 31) and (90, 31), where drags start.
constexpr int ball_x = ball_square.x + ball_square.w / 2, ball_y = ball_square.y + ball_square.h / 2;
constexpr int zoom_x = zoom_square.x + zoom_square.w / 2, zoom_y = zoom_square.y + zoom_square.h / 2;

// A spot of the panel with no control, right of the packed controls.
constexpr int empty_x = 300, empty_y = 40;

}  // namespace panel_geometry

#endif
