// The OpenGL state every frame relies on, set once in the scene window's
// context: face culling, depth test, the lighting model and light 0's colours.
// The light's position is placed by each frame, not here.
#ifndef SCENE_RENDER_STATE_H
#define SCENE_RENDER_STATE_H

extern const float global_ambient[4];
extern const float light0_ambient[4];
extern const float light0_diffuse[4];
extern const float light0_specular[4];

// Acts on the current window's OpenGL context.
void init_render_state();

#endif
