// Floor-grid generation and drawing.
#include "grid.h"

#include "graphics_libs.h"

// Neighbouring strips each store their shared edge, computed by the same expression, so it matches
// exactly and draw_grid finds each strip at a fixed stride.
void make_grid(double width, double depth, double *out) {
  double *v = out;
  auto emit = [&v](double x, double z) {
    *v++ = x;
    *v++ = 0.0;
    *v++ = z;
  };
  for (int r = 0; r < grid_rows; ++r) {
    const double z0 = r * depth / grid_rows;
    const double z1 = (r + 1) * depth / grid_rows;
    emit(0.0, z0);
    emit(0.0, z1);
    for (int c = 1; c <= grid_columns; ++c) {
      const double x = c * width / grid_columns;
      emit(x, z0);
      emit(x, z1);
    }
  }
}

void draw_grid(const double *vertices) {
  // Saved here so that the pop restores the caller's vertex array state.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, 0, vertices);
    for (int r = 0; r < grid_rows; ++r) {
      glNormal3d(0.0, 1.0, 0.0);
      // The offset counts vertices, not doubles: strip 2 starts at 244.
      glDrawArrays(GL_TRIANGLE_STRIP, r * grid_strip_vertices, grid_strip_vertices);
    }
  glPopClientAttrib();
}
