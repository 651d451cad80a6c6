// The per-vertex floor grid: 100 strips x 122 glVertex3d calls per frame.
#include "literal_grid.h"

#include "graphics_libs.h"

void draw_floor_grid_per_vertex() {
  for (int r = 0; r < 100; ++r) {
    const double z0 = r * 10.0 / 100;
    const double z1 = (r + 1) * 10.0 / 100;
    glBegin(GL_TRIANGLE_STRIP);
      glNormal3d(0.0, 1.0, 0.0);
      for (int c = 0; c <= 60; ++c) {
        const double x = c * 6.0 / 60;
        glVertex3d(x, 0.0, z0);
        glVertex3d(x, 0.0, z1);
      }
    glEnd();
  }
}
