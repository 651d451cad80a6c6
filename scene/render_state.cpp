// One-time render state of the scene window's context.
#include "render_state.h"

#include "graphics_libs.h"

const float global_ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float light0_ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float light0_diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
const float light0_specular[4] = {0.8f, 0.8f, 0.8f, 1.0f};

void init_render_state() {
  glFrontFace(GL_CCW);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  // Black global ambient: nothing is lit except through light 0.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);
  glLightfv(GL_LIGHT0, GL_AMBIENT, light0_ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, light0_diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, light0_specular);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);

  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT, GL_FILL);
}
