// The scene's GL side in a real context on a private Xvfb: the matrices and
// light a frame builds (read back with glGet), and the pixels of the default
// view and of the very first frame, found by projecting scene points through
// the expected camera and, for the floor, worked out from the lighting
// equation.
#include <gtest/gtest.h>

#include "graphics_libs.h"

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

void set_view(double zoom, const float *rotation = nullptr) {
  static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float *r = rotation ? rotation : identity;
  for (int i = 0; i < 16; ++i) user_rotation[i] = r[i];
  user_offset[0] = user_offset[1] = 0;
  user_offset[2] = float(zoom);
  glViewport(panel_free_area.x, panel_free_area.y, panel_free_area.w, panel_free_area.h);
  view_aspect = float(panel_free_area.w) / float(panel_free_area.h);
}

// A new context's first two frames are not yet the picture that every later
// frame of a view is: the first lights the markers without the highlight the
// floor's material leaves (FirstFrame tests that, in a context of its own),
// and in the second, the first after that change of material, llvmpipe still
// draws a few pixels of the light marker's rim otherwise. From the third
// frame on, whatever views came before, a view's pictures agree to the pixel.
constexpr int unsettled_frames = 2;

// One X server and one GLUT window for the whole program, its context drawn
// past its first frames before any test runs, so that each test's pictures
// are the same whichever tests ran before it, or none. The server outlives
// every connection to it: GLUT's window and display are closed before it
// stops (a GL library may still use the display as the process ends, and
// fails the program if its server has gone).
class GlutWindow : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<xharness::xvfb>();
    setenv("DISPLAY", server->name().c_str(), 1);
    int argc = 1;
    char name[] = "scene_gl_test";
    char *argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(window_size, window_size);
    glutInitWindowPosition(0, 0);
    window = glutCreateWindow(name);
    glutDisplayFunc([] {});
    for (int i = 0; i < 20; ++i) glutMainLoopEvent();
    init_render_state();
    set_view(0);
    GLUquadric *q = gluNewQuadric();
    for (int frame = 0; frame < unsettled_frames; ++frame) draw_scene(q);
    gluDeleteQuadric(q);
  }
  void TearDown() override {
    glutDestroyWindow(window);
    glutExit();
    server.reset();
  }
  std::unique_ptr<xharness::xvfb> server;
  int window = 0;
};

// Draws a frame of the view set and reads the back buffer, top row first.
xharness::image render(GLUquadric *quadric, void (*floor)() = draw_floor_grid) {
  draw_scene(quadric, floor);
  return read_back_buffer(window_size, window_size);
}

xharness::image render_with_quadric(void (*floor)() = draw_floor_grid) {
  GLUquadric *q = gluNewQuadric();
  xharness::image img = render(q, floor);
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

bool grey(xharness::rgb c, int tolerance = 3) {
  return std::abs(c.r - c.g) <= tolerance && std::abs(c.g - c.b) <= tolerance;
}

int brightness(xharness::rgb c) { return std::max({c.r, c.g, c.b}); }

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
  xharness::rgb at(glm::ivec2 p) const { return img.at(p.x, p.y); }
  xharness::image img;
};

TEST_F(DefaultView, BlackBackgroundAroundTheScene) {
  for (glm::ivec2 p : {glm::ivec2{2, 2}, {497, 2}, {2, 300}, {497, 497}})
    EXPECT_EQ(at(p), (xharness::rgb{0, 0, 0})) << p.x << "," << p.y;
}

TEST_F(DefaultView, WhiteOriginSphereAtTheViewportCentre) {
  const glm::ivec2 centre = where({0, 0, 0});
  EXPECT_EQ(centre, glm::ivec2(250, window_size - 1 - (80 + 210)));
  const xharness::rgb c = at(centre);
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
        const xharness::rgb c = img.at(p.x + dx, p.y + dy);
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
  const xharness::rgb far_corner = at(where({5.5, 0, 9.5}));
  EXPECT_TRUE(grey(far_corner)) << xharness::to_string(far_corner);
  EXPECT_GT(brightness(far_corner), 20);
  // Brightest grey pixel within reach of the point under the light.
  const glm::ivec2 under = where({3, 0, 2.5});
  int peak = 0;
  for (int dy = -40; dy <= 40; ++dy)
    for (int dx = -40; dx <= 40; ++dx) {
      const xharness::rgb c = img.at(under.x + dx, under.y + dy);
      if (grey(c, 2)) peak = std::max(peak, brightness(c));
    }
  // Above what ambient and diffuse alone can give (0.14 + 0.56 of 255).
  EXPECT_GT(peak, 185);
  EXPECT_GT(peak, brightness(far_corner) + 60);
}

TEST_F(DefaultView, YellowLightMarkerLitFromInside) {
  const xharness::rgb c = at(where({3, 1, 2.5}));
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
      const xharness::rgb c = at(where(face[i]));
      EXPECT_TRUE(grey(c, 0)) << xharness::to_string(c);
      EXPECT_NEAR(c.g, ambient, 1) << xharness::to_string(c);
    }
}

// Light 0 and the floor's material as the scene is to be lit, and GL's
// lighting equation at one vertex for them: one positional light without
// attenuation, black global ambient, no emission, the viewer at infinity
// along +z in eye space. Returns 0..1 per channel.
namespace lighting {
constexpr double light_ambient = 0.2, light_diffuse = 0.8, light_specular = 0.8;
constexpr double floor_ambient = 0.7, floor_diffuse = 0.7, floor_specular = 0.3;
constexpr double floor_shininess = 128;
const glm::dvec3 light_place(3, 1, 2.5);

double floor_colour(glm::dvec3 p, glm::dvec3 normal, const glm::dmat4 &mv) {
  const glm::dvec3 pe(mv * glm::dvec4(p, 1)), le(mv * glm::dvec4(light_place, 1));
  const glm::dvec3 n = glm::normalize(glm::dmat3(mv) * normal);
  const glm::dvec3 l = glm::normalize(le - pe);
  const double diffuse = std::max(0.0, glm::dot(n, l));
  const glm::dvec3 h = glm::normalize(l + glm::dvec3(0, 0, 1));
  const double specular = diffuse > 0 ? std::pow(std::max(0.0, glm::dot(n, h)), floor_shininess) : 0;
  return std::min(1.0, light_ambient * floor_ambient + diffuse * light_diffuse * floor_diffuse +
                           specular * light_specular * floor_specular);
}
}  // namespace lighting

// The floor grid lit vertex by vertex with its upward normal and the floor's
// material, every pixel of it worked out from the lighting equation: the
// point of the plane y = 0 under the pixel's centre, its cell's triangle
// (the strips' diagonals run from (x, z + 0.1) to (x + 0.1, z)) and the
// colour interpolated between that triangle's lit corners.
TEST_F(DefaultView, FloorGridLitByTheLightingEquation) {
  const double aspect = double(panel_free_area.w) / panel_free_area.h;
  const glm::dmat4 proj = scene_model::projection(aspect), mv = scene_model::modelview(0);
  const glm::dvec4 vp(panel_free_area.x, panel_free_area.y, panel_free_area.w, panel_free_area.h);
  const auto lit = [&](int column, int row) {
    return lighting::floor_colour({column * 0.1, 0, row * 0.1}, {0, 1, 0}, mv);
  };
  int candidates = 0, compared = 0, wrong = 0, worst = 0;
  glm::ivec2 worst_at{};
  for (int row = 0; row < window_size - scene_model::panel_height; ++row)
    for (int col = 0; col < window_size; ++col) {
      const glm::dvec3 win(col + 0.5, window_size - 1 - row + 0.5, 0);
      const glm::dvec3 a = glm::unProject(win, mv, proj, vp);
      const glm::dvec3 b = glm::unProject(glm::dvec3(win.x, win.y, 1), mv, proj, vp);
      const glm::dvec3 p = a + (b - a) * (-a.y / (b.y - a.y));
      // Clear of the grid's edges, of the cones lying along two of them
      // and of the origin sphere at their corner.
      if (p.x < 0.35 || p.z < 0.35 || p.x > 5.95 || p.z > 9.95 || (p.x < 0.8 && p.z < 0.8)) continue;
      ++candidates;
      const xharness::rgb c = img.at(col, row);
      if (!grey(c, 2)) continue;  // the light marker in front
      ++compared;
      const double u = p.x / 0.1, w = p.z / 0.1;
      const int i = int(u), r = int(w);
      const double fu = u - i, fw = w - r;
      const double expected =
          fu + fw <= 1 ? (1 - fu - fw) * lit(i, r) + fu * lit(i + 1, r) + fw * lit(i, r + 1)
                       : (1 - fu) * lit(i, r + 1) + (1 - fw) * lit(i + 1, r) +
                             (fu + fw - 1) * lit(i + 1, r + 1);
      const int delta = std::abs(c.g - int(std::lround(expected * 255)));
      if (delta > 2) ++wrong;
      if (delta > worst) worst = delta, worst_at = {col, row};
    }
  EXPECT_GT(candidates, 15000);
  EXPECT_GE(compared, candidates - 100) << "the grid should be grey";
  EXPECT_LE(wrong, 8) << "worst: off by " << worst << " at " << worst_at.x << "," << worst_at.y;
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
  const xharness::image arrays = render_with_quadric();
  const xharness::image per_vertex = render_with_quadric(draw_floor_grid_per_vertex);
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
  xharness::image img = render(nullptr);
  const bool cone_colour = xharness::count_pixels(img, [](xharness::rgb c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 40;
  }) > 0;
  EXPECT_FALSE(cone_colour);
  // Just above the origin, where the origin sphere would be, the grid's far
  // corner leaves only the background.
  const glm::ivec2 origin = where({0, 0, 0});
  EXPECT_EQ(img.at(origin.x, origin.y - 5), (xharness::rgb{0, 0, 0}));
  EXPECT_TRUE(grey(img.at(where({5.5, 0, 9.5}).x, where({5.5, 0, 9.5}).y)));
  if (::testing::Test::HasFailure()) xharness::save_on_failure(img, "MissingQuadric");
}

// A context of its own, made as the viewer's window is at start-up, and the
// shared one made current again afterwards.
class fresh_window {
 public:
  fresh_window() : previous_(glutGetWindow()) {
    glutInitWindowSize(window_size, window_size);
    window_ = glutCreateWindow("first frame");
    glutDisplayFunc([] {});
    for (int i = 0; i < 20; ++i) glutMainLoopEvent();
    init_render_state();
  }
  ~fresh_window() {
    glutDestroyWindow(window_);
    glutSetWindow(previous_);
  }

 private:
  int previous_, window_;
};

// The markers and cones are drawn before the floor's material is set, so the
// first frame lights them with GL's initial material, which has no specular
// part; from the second frame on they carry the highlight the floor's
// material left. It shows where the light marker's inner wall faces the
// viewer: blue in a yellow whose blue is otherwise 0. (On the thin cones,
// lit at their ends only, it does not show in this view.)
TEST(FirstFrame, TheMarkersGetTheHighlightOnlyFromTheSecondFrameOn) {
  const fresh_window fresh;
  set_view(0);
  GLUquadric *q = gluNewQuadric();
  xharness::image frames[2];
  for (xharness::image &f : frames) {
    draw_scene(q);
    f = read_back_buffer(window_size, window_size);
  }
  gluDeleteQuadric(q);

  const glm::ivec2 marker = where({3, 1, 2.5});
  int pixels[2] = {0, 0}, blue[2] = {0, 0};
  for (int f = 0; f < 2; ++f)
    for (int y = marker.y - 6; y <= marker.y + 6; ++y)
      for (int x = marker.x - 6; x <= marker.x + 6; ++x) {
        const xharness::rgb c = frames[f].at(x, y);
        if (c.r < 200 || c.g < 200 || c.b > 150) continue;  // not the marker's yellow
        ++pixels[f];
        blue[f] = std::max(blue[f], int(c.b));
      }
  EXPECT_GT(pixels[0], 20);
  // The same marker both times, but for llvmpipe's odd pixel at its rim.
  EXPECT_NEAR(pixels[1], pixels[0], 3);
  EXPECT_EQ(blue[0], 0) << "a highlight in the first frame";
  // At most the floor's specular part, 0.3 x 0.8 of full scale.
  EXPECT_GT(blue[1], 15) << "no highlight in the second frame";
  EXPECT_LE(blue[1], 62);
  if (::testing::Test::HasFailure()) {
    xharness::save_on_failure(frames[0], "FirstFrame-first");
    xharness::save_on_failure(frames[1], "FirstFrame-second");
  }
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GlutWindow);
  return RUN_ALL_TESTS();
}
