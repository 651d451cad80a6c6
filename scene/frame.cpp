// The frame renderer. It keeps nothing between frames except what it writes
// into light_position and the GL state it leaves behind.
#include "frame.h"

#include "graphics_libs.h"

#include "box.h"
#include "grid.h"
#include "view_state.h"

namespace {

constexpr double camera_distance = 25.0;
constexpr double tilt_x_degrees = 20.0;
constexpr double turn_y_degrees = -45.0;
constexpr double frustum_half_height = 0.04;
constexpr double near_plane = 0.1;
constexpr double far_plane = 50.0;

constexpr float light_place[3] = {float(slab_width / 2), 1.0f, float(slab_depth / 4)};

constexpr double marker_radius = 0.2;
constexpr double origin_radius = 0.5;
constexpr int sphere_slices = 8;
constexpr int sphere_stacks = 16;
constexpr double cone_base = 0.2;
constexpr double cone_height = 16.0;
constexpr int cone_slices = 8;

const float material_shininess = 128.0f;
const float material_specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
const float material_diffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f};
const float material_ambient[4] = {0.7f, 0.7f, 0.7f, 1.0f};

void set_camera() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double half_width = frustum_half_height * view_aspect;
  glFrustum(-half_width, half_width, -frustum_half_height, frustum_half_height,
            near_plane, far_plane);

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(0.0, 0.0, -camera_distance);
  glTranslatef(user_offset[0], user_offset[1], -user_offset[2]);
  glRotated(tilt_x_degrees, 1.0, 0.0, 0.0);
  glRotated(turn_y_degrees, 0.0, 1.0, 0.0);
  glMultMatrixf(user_rotation);
}

void draw_cone(float r, float g, float b, double angle, double ax, double ay,
               GLUquadric *quadric) {
  glColor3f(r, g, b);
  glPushMatrix();
    if (angle != 0.0) glRotated(angle, ax, ay, 0.0);
    gluCylinder(quadric, cone_base, 0.0, cone_height, cone_slices, 1);
  glPopMatrix();
}

// The light marker, the origin sphere and the three axis cones, all in
// colour-material colours.
void draw_markers(GLUquadric *quadric) {
  glColor3f(1.0f, 1.0f, 0.0f);
  // Normals point inward so the light at the marker's centre lights it.
  gluQuadricOrientation(quadric, GLU_INSIDE);
  glPushMatrix();
    glTranslatef(light_place[0], light_place[1], light_place[2]);
    gluSphere(quadric, marker_radius, sphere_slices, sphere_stacks);
  glPopMatrix();

  gluQuadricOrientation(quadric, GLU_OUTSIDE);
  glColor3f(1.0f, 1.0f, 1.0f);
  gluSphere(quadric, origin_radius, sphere_slices, sphere_stacks);

  draw_cone(1, 0, 0, 90.0, 0.0, 1.0, quadric);   // +X
  draw_cone(0, 1, 0, -90.0, 1.0, 0.0, quadric);  // +Y
  draw_cone(0, 0, 1, 0.0, 0.0, 0.0, quadric);    // +Z
}

}  // namespace

void draw_floor_grid() {
  // Made once, in static storage: nothing is allocated per frame, and GL
  // reads the vertices straight from here on every draw.
  static double vertices[grid_coordinates];
  static const bool made = (make_grid(slab_width, slab_depth, vertices), true);
  (void)made;
  draw_grid(vertices);
}

void draw_scene(GLUquadric *quadric, void (*floor)()) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  set_camera();

  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  // Placed under the modelview, so the light turns and moves with the scene.
  for (int i = 0; i < 3; ++i) light_position[i] = light_place[i];
  glLightfv(GL_LIGHT0, GL_POSITION, light_position);
  if (quadric) draw_markers(quadric);
  glDisable(GL_COLOR_MATERIAL);

  glMaterialf(GL_FRONT, GL_SHININESS, material_shininess);
  glMaterialfv(GL_FRONT, GL_SPECULAR, material_specular);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, material_diffuse);
  glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);

  glPushMatrix();
    floor();
  glPopMatrix();

  glPushMatrix();
    glTranslated(slab_width / 2, -slab_height / 2 - 1.0, slab_depth / 2);
    draw_box(slab_width, slab_height, slab_depth);
  glPopMatrix();
}

void on_display() {
  GLUquadric *quadric = gluNewQuadric();
  draw_scene(quadric);
  glutSwapBuffers();
  if (quadric) gluDeleteQuadric(quadric);
}
