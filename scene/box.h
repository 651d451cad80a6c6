// A solid axis-aligned box centred on the current origin, drawn as six flat
// polygons with outward normals. The faces are kept as data so that tests can
// check their winding and normals without a GL context.
#ifndef SCENE_BOX_H
#define SCENE_BOX_H

#include <array>

// One face: its outward normal and its four corners, each corner given as the
// signs (+1 or -1) of the half extents along x, y and z. Corners wind
// counter-clockwise seen from outside the box.
struct box_face {
  std::array<double, 3> normal;
  std::array<std::array<double, 3>, 4> corners;
};

// Front (+z), back, right (+x), left, bottom, top: the order they are drawn in.
extern const std::array<box_face, 6> box_faces;

// Full edge lengths along x, y and z. Leaves the modelview matrix unchanged
// and the current normal at (0, 1, 0), the top face's.
void draw_box(double width, double height, double depth);

#endif
