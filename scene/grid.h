// The floor grid as data: rows of triangle strips in the plane y = 0,
// generated once and handed to GL as vertex arrays.
#ifndef SCENE_GRID_H
#define SCENE_GRID_H

#include <cstddef>

constexpr int grid_rows = 100;     // strips, along z
constexpr int grid_columns = 60;   // cells per strip, along x
constexpr int grid_strip_vertices = 2 * (grid_columns + 1);
constexpr std::size_t grid_coordinates = 3u * grid_rows * grid_strip_vertices;

// Fills out[0 .. grid_coordinates) with x, y, z of every vertex, strip after
// strip. Strip r runs from z0 = r * depth / rows to z1 = (r + 1) * depth / rows:
// (0, 0, z0), (0, 0, z1), then for each column c from 1 (c * width / columns,
// 0, z0), (c * width / columns, 0, z1). Its first triangle winds
// counter-clockwise seen from +y.
void make_grid(double width, double depth, double *out);

// Draws a grid made by make_grid with the normal (0, 1, 0), one
// glDrawArrays per strip, reading the vertices from client memory.
void draw_grid(const double *vertices);

#endif
