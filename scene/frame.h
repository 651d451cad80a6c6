// The scene's frame: projection, camera, light, markers, axis cones, floor
// grid and slab, drawn from the shared view state on every redisplay.
#ifndef SCENE_FRAME_H
#define SCENE_FRAME_H

#include "graphics_libs.h"

// The slab below the grid; the grid covers its footprint.
constexpr double slab_width = 6.0;
constexpr double slab_height = 2.0;
constexpr double slab_depth = 10.0;

// The display callback: draws the whole scene, swaps the buffers.
void on_display();

// The floor grid as the frame draws it: the normal (0, 1, 0), 100 strips.
void draw_floor_grid();

// Everything on_display draws, into the current buffer, without the swap.
// Without a quadric the spheres and cones are left out and the rest is drawn.
// `floor` draws the grid; the benchmark swaps in other ways of drawing it.
void draw_scene(GLUquadric *quadric, void (*floor)() = draw_floor_grid);

#endif
