// The scene's GL side in a real context on a private Xvfb: the state the
// one-time set-up leaves, the matrices and light a frame builds (read back
// with glGet), and the default view's pixels, found by projecting scene
// points through the expected camera.
#include <gtest/gtest.h>

#include "glut_gl.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/view_state.h"
#include "viewer_support/gl_readback.h"
#include "viewer_support/literal_grid.h"
#include "viewer_support/scene_model.h"
#include "scene/frame.h"
#include "scene/render_state.h"
#include "xharness.h"

namespace {

constexpr int window_size = 500;
const scene_model::viewport panel_free_area = scene_model::free_area(window_size, window_size);

// One X server and one GLUT window for the whole program.
class GlutWindow : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<xharness::Xvfb>();
    setenv("DISPLAY", server->name().c_str(), 1);
    int argc = 1;
    char name[] = "scene_gl_test";
    char *argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(window_size, window_size);
    glutInitWindowPosition(0, 0);
    glutCreateWindow(name);
    glutDisplayFunc([] {});
    for (int i = 0; i < 20; ++i) glutMainLoopEvent();
    init_render_state();
  }
  std::unique_ptr<xharness::Xvfb> server;
};

void set_view(double zoom, const float *rotation = nullptr) {
  static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float *r = rotation ? rotation : identity;
  for (int i = 0; i < 16; ++i) user_rotation[i] = r[i];
  user_offset[0] = user_offset[1] = 0;
  user_offset[2] = float(zoom);
  glViewport(panel_free_area.x, panel_free_area.y, panel_free_area.w, panel_free_area.h);
  view_aspect = float(panel_free_area.w) / float(panel_free_area.h);
}

// Draws two frames (the second one shows the highlight that the first frame's
// material leaves on the markers) and reads the back buffer, top row first.
xharness::Image render(GLUquadric *quadric, void (*floor)() = draw_floor_grid) {
  for (int frame = 0; frame < 2; ++frame) draw_scene(quadric, floor);
  return read_back_buffer(window_size, window_size);
}

xharness::Image render_with_quadric(void (*floor)() = draw_floor_grid) {
  GLUquadric *q = gluNewQuadric();
  xharness::Image img = render(q, floor);
  gluDeleteQuadric(q);
  return img;
}

glm::ivec2 where(glm::dvec3 scene_point, double zoom = 0) {
  const double aspect = double(panel_free_area.w) / panel_free_area.h;
  return scene_model::to_image(
      scene_model::project(scene_point, scene_model::projection(aspect),
                           scene_model::modelview(zoom), panel_free_area),
      window_size);
}

bool grey(xharness::Rgb c, int tolerance = 3) {
  return std::abs(c.r - c.g) <= tolerance && std::abs(c.g - c.b) <= tolerance;
}

int brightness(xharness::Rgb c) { return std::max({c.r, c.g, c.b}); }

TEST(RenderState, SetUpOnceAsTheFramesNeedIt) {
  GLint v[4];
  glGetIntegerv(GL_FRONT_FACE, v);
  EXPECT_EQ(v[0], GL_CCW);
  glGetIntegerv(GL_DEPTH_FUNC, v);
  EXPECT_EQ(v[0], GL_LEQUAL);
  glGetIntegerv(GL_CULL_FACE_MODE, v);
  EXPECT_EQ(v[0], GL_BACK);
  glGetIntegerv(GL_SHADE_MODEL, v);
  EXPECT_EQ(v[0], GL_SMOOTH);
  glGetIntegerv(GL_POLYGON_MODE, v);
  EXPECT_EQ(v[0], GL_FILL);
  glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, v);
  EXPECT_EQ(v[0], 0);
  for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_LIGHT0})
    EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));

  struct colour_case {
    GLenum light;  // 0 for the light model
    GLenum what;
    float expected[4];
  } colours[] = {
      {0, GL_LIGHT_MODEL_AMBIENT, {0, 0, 0, 1}},
      {GL_LIGHT0, GL_AMBIENT, {0.2f, 0.2f, 0.2f, 1}},
      {GL_LIGHT0, GL_DIFFUSE, {0.8f, 0.8f, 0.8f, 1}},
      {GL_LIGHT0, GL_SPECULAR, {0.8f, 0.8f, 0.8f, 1}},
  };
  for (const colour_case &c : colours) {
    GLfloat got[4];
    if (c.light)
      glGetLightfv(c.light, c.what, got);
    else
      glGetFloatv(c.what, got);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "0x" << std::hex << c.what;
  }
  // No attenuation and no spot cone.
  GLfloat f;
  glGetLightfv(GL_LIGHT0, GL_CONSTANT_ATTENUATION, &f);
  EXPECT_EQ(f, 1.0f);
  glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &f);
  EXPECT_EQ(f, 0.0f);
  glGetLightfv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, &f);
  EXPECT_EQ(f, 0.0f);
  glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &f);
  EXPECT_EQ(f, 180.0f);
}

struct view_case {
  double aspect;
  double zoom;
  double turn_degrees;  // about (1, 2, 3)
};

class FrameMatrices : public ::testing::TestWithParam<view_case> {};

TEST_P(FrameMatrices, ProjectionModelviewAndLightAreTheCamerasOwn) {
  const view_case c = GetParam();
  const glm::dmat4 turn = glm::rotate(glm::dmat4(1), glm::radians(c.turn_degrees),
                                      glm::normalize(glm::dvec3(1, 2, 3)));
  float rotation[16];
  for (int i = 0; i < 16; ++i) rotation[i] = float(glm::value_ptr(turn)[i]);
  set_view(c.zoom, rotation);
  view_aspect = float(c.aspect);

  GLUquadric *q = gluNewQuadric();
  draw_scene(q);
  gluDeleteQuadric(q);

  GLint mode;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLdouble proj[16], mv[16];
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  const glm::dmat4 want_proj = scene_model::projection(float(c.aspect));
  const glm::dmat4 want_mv = scene_model::modelview(c.zoom, turn);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(proj[i], glm::value_ptr(want_proj)[i], 1e-5) << "projection[" << i << "]";
    EXPECT_NEAR(mv[i], glm::value_ptr(want_mv)[i], 1e-4) << "modelview[" << i << "]";
  }

  // GL keeps the light's position in eye coordinates: fixed in the scene.
  GLfloat eye_light[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, eye_light);
  const glm::dvec4 want_light = want_mv * glm::dvec4(3.0, 1.0, 2.5, 1.0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(eye_light[i], want_light[i], 1e-4) << "light[" << i << "]";
  EXPECT_EQ(light_position[0], 3.0f);
  EXPECT_EQ(light_position[1], 1.0f);
  EXPECT_EQ(light_position[2], 2.5f);
  EXPECT_EQ(light_position[3], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Views, FrameMatrices,
                         ::testing::Values(view_case{500.0 / 420, 0, 0}, view_case{3.0, 2.5, 30},
                                           view_case{0.25, -10, 200}, view_case{1, 25, -90}));

class DefaultView : public ::testing::Test {
 protected:
  void SetUp() override {
    set_view(0);
    img = render_with_quadric();
  }
  void TearDown() override {
    if (HasFailure())
      xharness::save_on_failure(img, ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  xharness::Rgb at(glm::ivec2 p) const { return img.at(p.x, p.y); }
  xharness::Image img;
};

TEST_F(DefaultView, BlackBackgroundAroundTheScene) {
  for (glm::ivec2 p : {glm::ivec2{2, 2}, {497, 2}, {2, 300}, {497, 497}})
    EXPECT_EQ(at(p), (xharness::Rgb{0, 0, 0})) << p.x << "," << p.y;
}

TEST_F(DefaultView, WhiteOriginSphereAtTheViewportCentre) {
  const glm::ivec2 centre = where({0, 0, 0});
  EXPECT_EQ(centre, glm::ivec2(250, window_size - 1 - (80 + 210)));
  const xharness::Rgb c = at(centre);
  EXPECT_TRUE(grey(c)) << xharness::to_string(c);
  EXPECT_GT(brightness(c), 200) << xharness::to_string(c);
}

TEST_F(DefaultView, AxisConesInTheirColoursPointingAsTheCameraTurnsThem) {
  struct axis {
    glm::dvec3 point;
    int channel;  // 0 red, 1 green, 2 blue
  } axes[] = {{{4, 0, 0}, 0}, {{0, 4, 0}, 1}, {{0, 0, 4}, 2}};
  for (const axis &a : axes) {
    const glm::ivec2 p = where(a.point);
    int best = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const xharness::Rgb c = img.at(p.x + dx, p.y + dy);
        const int ch[3] = {c.r, c.g, c.b};
        const int others = std::max(ch[(a.channel + 1) % 3], ch[(a.channel + 2) % 3]);
        best = std::max(best, ch[a.channel] - others);
      }
    EXPECT_GT(best, 60) << "axis channel " << a.channel << " at " << p.x << "," << p.y;
  }
  // +X and +Z come toward the viewer down-right and down-left; +Y goes up.
  const glm::ivec2 o = where({0, 0, 0});
  const glm::ivec2 x = where({4, 0, 0}), y = where({0, 4, 0}), z = where({0, 0, 4});
  EXPECT_GT(x.x, o.x);
  EXPECT_GT(x.y, o.y);
  EXPECT_LT(z.x, o.x);
  EXPECT_GT(z.y, o.y);
  EXPECT_NEAR(y.x, o.x, 1);
  EXPECT_LT(y.y, o.y);
}

TEST_F(DefaultView, GreyGridWithTheLightsHighlightNearIt) {
  const xharness::Rgb far_corner = at(where({5.5, 0, 9.5}));
  EXPECT_TRUE(grey(far_corner)) << xharness::to_string(far_corner);
  EXPECT_GT(brightness(far_corner), 20);
  // Brightest grey pixel within reach of the point under the light.
  const glm::ivec2 under = where({3, 0, 2.5});
  int peak = 0;
  for (int dy = -40; dy <= 40; ++dy)
    for (int dx = -40; dx <= 40; ++dx) {
      const xharness::Rgb c = img.at(under.x + dx, under.y + dy);
      if (grey(c, 2)) peak = std::max(peak, brightness(c));
    }
  // Above what ambient and diffuse alone can give (0.14 + 0.56 of 255).
  EXPECT_GT(peak, 185);
  EXPECT_GT(peak, brightness(far_corner) + 60);
}

TEST_F(DefaultView, YellowLightMarkerLitFromInside) {
  const xharness::Rgb c = at(where({3, 1, 2.5}));
  EXPECT_GT(c.r, 240) << xharness::to_string(c);
  EXPECT_GT(c.g, 240) << xharness::to_string(c);
  EXPECT_LT(c.b, 60) << xharness::to_string(c);
}

TEST_F(DefaultView, SlabFacesTurnedFromTheLightShowOnlyItsAmbientGrey) {
  // 0.2 (light ambient) x 0.7 (material ambient) of full scale.
  const int ambient = int(std::lround(0.14 * 255));
  const glm::dvec3 front[] = {{0.5, -2.8, 10}, {3, -2, 10}, {5.5, -1.2, 10}};
  const glm::dvec3 right[] = {{6, -2.8, 0.5}, {6, -2, 5}, {6, -1.2, 9.5}};
  for (const auto &face : {front, right})
    for (int i = 0; i < 3; ++i) {
      const xharness::Rgb c = at(where(face[i]));
      EXPECT_TRUE(grey(c, 0)) << xharness::to_string(c);
      EXPECT_NEAR(c.g, ambient, 1) << xharness::to_string(c);
    }
}

class FloorGrid : public ::testing::TestWithParam<view_case> {};

// The grid goes to GL as vertex arrays; the picture must be the one that
// sending the same strips one vertex at a time gives.
TEST_P(FloorGrid, ArraysDrawTheSamePictureAsOneCallPerVertex) {
  const view_case c = GetParam();
  const glm::dmat4 turn = glm::rotate(glm::dmat4(1), glm::radians(c.turn_degrees), glm::dvec3(1, 0, 0));
  float rotation[16];
  for (int i = 0; i < 16; ++i) rotation[i] = float(glm::value_ptr(turn)[i]);
  set_view(c.zoom, rotation);
  const xharness::Image arrays = render_with_quadric();
  const xharness::Image per_vertex = render_with_quadric(draw_floor_grid_per_vertex);
  EXPECT_TRUE(xharness::images_match(arrays, per_vertex, 4, 0));
  if (HasFailure()) {
    xharness::save_on_failure(arrays, "FloorGrid-arrays");
    xharness::save_on_failure(per_vertex, "FloorGrid-per-vertex");
  }
}

INSTANTIATE_TEST_SUITE_P(Views, FloorGrid,
                         ::testing::Values(view_case{0, 0, 0}, view_case{0, -15, 35},
                                           view_case{0, 5, 180}));

TEST(MissingQuadric, LeavesOutSpheresAndConesAndDrawsTheRest) {
  set_view(0);
  xharness::Image img = render(nullptr);
  const bool cone_colour = xharness::count_pixels(img, [](xharness::Rgb c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 40;
  }) > 0;
  EXPECT_FALSE(cone_colour);
  // Just above the origin, where the origin sphere would be, the grid's far
  // corner leaves only the background.
  const glm::ivec2 origin = where({0, 0, 0});
  EXPECT_EQ(img.at(origin.x, origin.y - 5), (xharness::Rgb{0, 0, 0}));
  EXPECT_TRUE(grey(img.at(where({5.5, 0, 9.5}).x, where({5.5, 0, 9.5}).y)));
  if (::testing::Test::HasFailure()) xharness::save_on_failure(img, "MissingQuadric");
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GlutWindow);
  return RUN_ALL_TESTS();
}
