// Draws a panel, and measures its labels (see render.h): light grey
// background; the rotation ball as a lit beach ball (coloured gores, dark
// polar caps) turned by the ball's rotation; the Z translation as a square
// with up and down arrows; labels centred in their strips in 12-point
// Helvetica; GLUI's dotted box around the active control's label; separator
// bars where asked for.
#include "render.h"

#include "graphics_libs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/glm.hpp>

namespace glui_gl {

namespace {

using glui_core::rect;

void *const label_font = GLUT_BITMAP_HELVETICA_12;

const float background[3] = {0.8f, 0.8f, 0.8f};
const float dark[3] = {0.45f, 0.45f, 0.45f};
const float light[3] = {1.0f, 1.0f, 1.0f};

// The ball's gores, around its y axis, and its polar caps.
const glm::vec3 gore_colours[] = {
    {0.85f, 0.15f, 0.15f}, {0.95f, 0.95f, 0.95f}, {0.15f, 0.3f, 0.85f},
    {0.95f, 0.95f, 0.95f}, {0.95f, 0.8f, 0.1f},   {0.95f, 0.95f, 0.95f}};
const glm::vec3 cap_colour{0.25f, 0.25f, 0.25f};
constexpr int gores = 6;
constexpr int slices_per_gore = 4;
constexpr int stacks = 12;  // the top and bottom ones are the caps

struct ball_quad {
  glm::vec3 colour;
  glm::vec3 corner[4];  // on the unit sphere, so also the normals
};

// The unit sphere as quads, each in one colour.
std::vector<ball_quad> make_ball() {
  const int slices = gores * slices_per_gore;
  auto at = [&](int slice, int stack) {
    const float lon = glm::two_pi<float>() * slice / slices;
    const float lat = glm::pi<float>() * stack / stacks - glm::half_pi<float>();
    return glm::vec3(std::cos(lat) * std::sin(lon), std::sin(lat),
                     std::cos(lat) * std::cos(lon));
  };
  std::vector<ball_quad> quads;
  for (int st = 0; st < stacks; ++st)
    for (int sl = 0; sl < slices; ++sl) {
      const bool cap = st == 0 || st == stacks - 1;
      quads.push_back({cap ? cap_colour : gore_colours[sl / slices_per_gore],
                       {at(sl, st), at(sl + 1, st), at(sl + 1, st + 1),
                        at(sl, st + 1)}});
    }
  return quads;
}

// Pixel coordinates of the window, y down; lines go through pixel centres
// (x + 0.5).
void pixel_projection(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void line(float x0, float y0, float x1, float y1, const float *colour) {
  glColor3fv(colour);
  glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
  glEnd();
}

// A sunken frame just outside r: dark above and left, white below and right.
void sunken_frame(const rect &r) {
  const float l = r.x - 0.5f, t = r.y - 0.5f;
  const float rr = r.x + r.w + 0.5f, b = r.y + r.h + 0.5f;
  line(l, t, rr, t, dark);
  line(l, t, l, b, dark);
  line(l, b, rr + 0.5f, b, light);
  line(rr, t, rr, b, light);
}

// The ball's light: one directional light seen by an infinite viewer, its
// material's ambient and diffuse colours those of the quads (as GL's colour
// material gives them), on top of GL's default global ambient.
const glm::vec3 light_towards = glm::normalize(glm::vec3(-0.5f, 0.7f, 1.0f));
const glm::vec3 light_halfway = glm::normalize(light_towards + glm::vec3(0.0f, 0.0f, 1.0f));
constexpr float global_ambient = 0.2f, light_ambient = 0.35f, light_diffuse = 0.75f;
constexpr float specular = 0.5f * 0.5f;  // the light's times the material's
constexpr float shininess = 40.0f;

// A vertex's colour as GL's fixed-function lighting gives it, for the
// normal `n` as GL takes it to eye space (by the inverse transpose of the
// model-view matrix, not normalised: GL_NORMALIZE is off). Computed here
// and drawn unlit, the ball is the same picture, and its first drawing
// needs no shaders of its own from the driver (Mesa's llvmpipe compiles or
// loads one for each new lighting and depth state, a few ms each at
// start-up).
glm::vec3 lit(const glm::vec3 &colour, const glm::vec3 &n) {
  const float facing = glm::dot(n, light_towards);
  float shine = 0.0f;
  if (facing > 0.0f) shine = std::pow(std::max(glm::dot(n, light_halfway), 0.0f), shininess);
  const glm::vec3 c = colour * (global_ambient + light_ambient + std::max(facing, 0.0f) * light_diffuse) +
                      glm::vec3(shine * specular);
  return glm::clamp(c, 0.0f, 1.0f);
}

// Leaves the pixel projection of a width x height window loaded, as it
// found it (the projection stack may be only two deep, so no push here).
void draw_ball(const glui_core::control &c, const rect &sq, int width,
               int height) {
  // Made once and never freed, so that nothing runs at exit.
  static const std::vector<ball_quad> &ball = *new std::vector<ball_quad>(make_ball());
  constexpr float scale = 0.96f;
  float m[16];
  glui_core::to_matrix(c.rotation, m);
  const glm::mat3 to_eye = glm::mat3(glm::scale(glm::mat4(1.0f), glm::vec3(scale)) * glm::make_mat4(m));
  const glm::mat3 normals_to_eye = glm::transpose(glm::inverse(to_eye));

  glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(sq.x, height - sq.y - sq.h, sq.w, sq.h);
    glDisable(GL_LIGHTING);
    // A convex ball needs no depth test once its back faces are culled.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glShadeModel(GL_SMOOTH);
    glScalef(scale, scale, scale);
    glMultMatrixf(m);
    glBegin(GL_QUADS);
      for (const ball_quad &q : ball) {
        for (const glm::vec3 &v : q.corner) {
          const glm::vec3 colour = lit(q.colour, normals_to_eye * v);
          glColor3f(colour.r, colour.g, colour.b);
          glVertex3f(v.x, v.y, v.z);
        }
      }
    glEnd();
  glPopAttrib();
  pixel_projection(width, height);
}

void draw_arrows(const rect &sq) {
  const float cx = sq.x + sq.w / 2.0f;
  const float top = sq.y + 6.0f, mid = sq.y + sq.h / 2.0f;
  const float bottom = sq.y + sq.h - 6.0f, half = 8.0f;
  glColor3f(0.15f, 0.15f, 0.15f);
  glBegin(GL_TRIANGLES);
    glVertex2f(cx, top);
    glVertex2f(cx - half, mid - 3.0f);
    glVertex2f(cx + half, mid - 3.0f);
    glVertex2f(cx - half, mid + 3.0f);
    glVertex2f(cx, bottom);
    glVertex2f(cx + half, mid + 3.0f);
  glEnd();
}

void draw_label(const glui_core::control &c, const rect &strip,
                bool active) {
  const int x = strip.x + (strip.w - c.label_width) / 2;
  const int baseline = strip.y + 13;
  glColor3f(0.0f, 0.0f, 0.0f);
  glRasterPos2i(x, baseline);
  for (unsigned char ch : c.label)
    glutBitmapCharacter(label_font, ch);
  if (!active) return;
  const float l = x - 2.5f, r = x + c.label_width + 1.5f;
  const float t = strip.y + 1.5f, b = strip.y + strip.h - 1.5f;
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x5555);
  glBegin(GL_LINE_LOOP);
    glVertex2f(l, t);
    glVertex2f(r, t);
    glVertex2f(r, b);
    glVertex2f(l, b);
  glEnd();
  glDisable(GL_LINE_STIPPLE);
}

}  // namespace

int label_width(const std::string &label) {
  return glutBitmapLength(label_font, reinterpret_cast<const unsigned char *>(label.c_str()));
}

void draw_panel(const glui_core::panel_model &panel, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const auto &controls = panel.controls();
  const auto &layout = panel.layout();

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
    pixel_projection(width, height);
    glViewport(0, 0, width, height);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    for (const rect &bar : layout.bars) {
      line(bar.x + 0.5f, bar.y, bar.x + 0.5f, bar.y + bar.h, dark);
      line(bar.x + 1.5f, bar.y, bar.x + 1.5f, bar.y + bar.h, light);
    }
    for (size_t i = 0; i < controls.size(); ++i) {
      const glui_core::control &c = controls[i];
      const rect box = layout.controls[i];
      const rect sq = glui_core::active_square(box);
      if (c.kind == glui_core::control_kind::rotation) {
        draw_ball(c, sq, width, height);
      } else {
        glColor3f(0.87f, 0.87f, 0.87f);
        glRecti(sq.x, sq.y, sq.x + sq.w, sq.y + sq.h);
        draw_arrows(sq);
      }
      sunken_frame(sq);
      draw_label(c, glui_core::label_strip(box),
                 panel.active() == static_cast<int>(i));
    }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

}  // namespace glui_gl
