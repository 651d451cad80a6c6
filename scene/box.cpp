// The box's face table and the loop that emits it.
#include "box.h"

#include "graphics_libs.h"

// Corners are signs that draw_box scales by the half extents. Reversing a row's corner order flips
// its winding, and with back faces culled that side of the box disappears.
const std::array<box_face, 6> box_faces = {{
    {{0, 0, 1}, {{{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}}}},
    {{0, 0, -1}, {{{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}}},
    {{1, 0, 0}, {{{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}}},
    {{-1, 0, 0}, {{{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}}}},
    {{0, -1, 0}, {{{1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}}}},
    {{0, 1, 0}, {{{1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}}}},
}};

void draw_box(double width, double height, double depth) {
  // Corners are +1 or -1, so a width of 6 spans x from -3 to 3.
  const double half[3] = {width / 2, height / 2, depth / 2};
  for (const box_face &face : box_faces) {
    glBegin(GL_POLYGON);
      glNormal3dv(face.normal.data());
      for (const auto &c : face.corners)
        glVertex3d(c[0] * half[0], c[1] * half[1], c[2] * half[2]);
    glEnd();
  }
}
