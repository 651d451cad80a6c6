// The floor grid drawn the literal way, one GL call per vertex: the baseline
// the frame benchmark compares the viewer's vertex-array grid against, and
// the scene's GL test the grid's picture.
#ifndef TESTS_VIEWER_SUPPORT_LITERAL_GRID_H
#define TESTS_VIEWER_SUPPORT_LITERAL_GRID_H

// The same 100 strips of 122 vertices as the viewer's floor grid (6 wide,
// 10 deep, in the plane y = 0), with the same coordinates in the same order:
// a glBegin(GL_TRIANGLE_STRIP) / glEnd per strip, glNormal3d(0, 1, 0) once
// per strip, then glVertex3d for every vertex. It draws the same picture as
// draw_floor_grid() in scene/frame.h.
void draw_floor_grid_per_vertex();

#endif
