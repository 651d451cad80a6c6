// The "Rotacao" ball left spinning for thousands of frames: what it writes
// stays a pure rotation, each frame caught on screen is the scene drawn at
// the matrix read back (so nothing in the picture drifts, in scale or
// otherwise: the origin sphere keeps its size), and a press on the ball
// stops it.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/ball_model.h"
#include "common/viewer_session.h"
#include "reliability.h"
#include "server_hold.h"

namespace {

// Panel pixels of the ball's square centre.
constexpr int ball_x = 32, ball_y = 31;

glm::dmat4 as_matrix(const std::vector<float> &m) {
  glm::dmat4 out;
  for (int i = 0; i < 16; ++i) glm::value_ptr(out)[i] = m[size_t(i)];
  return out;
}

// The angle of the turn from b to a, in radians.
double angle_between(const glm::dmat4 &a, const glm::dmat4 &b) {
  const glm::dmat3 d = glm::dmat3(a) * glm::transpose(glm::dmat3(b));
  return std::acos(std::clamp((d[0][0] + d[1][1] + d[2][2] - 1.0) / 2.0, -1.0, 1.0));
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST(LongSpin, StaysAPureRotationAndKeepsTheSceneAsDrawnUntilPressed) {
  viewer_session viewer;
  Display *dpy = viewer.dpy();
  const process_memory memory = viewer.memory();
  const auto rotation = [&] { return memory.floats("user_rotation", 16); };

  // A flick to the right with Ctrl held turns about the vertical axis only.
  // Its last motion goes from 9 to 10 pixels right of the centre, and that
  // step is the one the ball keeps turning by, once per frame.
  xharness::drag(dpy, viewer.panel_root_x(ball_x), viewer.panel_root_y(ball_y),
                 viewer.panel_root_x(ball_x + 10), viewer.panel_root_y(ball_y), 10, 1,
                 {XK_Control_L}, 0.01);
  const glm::dmat4 step =
      ball_model::turn_for_drag(10, 0) * glm::inverse(ball_model::turn_for_drag(9, 0));
  const double step_angle = angle_between(step, glm::dmat4(1.0));

  // Frames held on screen while the spin runs, with the matrices the ball
  // went through just then; once the spin has stopped, each is held against
  // the scene drawn at those matrices.
  struct held_frame {
    std::vector<std::vector<float>> rotations;
    xharness::Image picture;
  };
  std::vector<held_frame> held;
  const auto hold_frame = [&] {
    // Watch the ball take a few steps and hold the server at once. The
    // screen then shows the frame of one of the later steps seen: the
    // viewer's pixels for a step can still be on their way to the server
    // when the next step is already written, and more so on a busy machine.
    held_frame f;
    f.rotations.push_back(rotation());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (f.rotations.size() < 4 && std::chrono::steady_clock::now() < give_up) {
      std::vector<float> r = rotation();
      if (r != f.rotations.back()) f.rotations.push_back(std::move(r));
    }
    server_hold hold(dpy);
    for (int i = 0; i < 50; ++i) {  // until the viewer has stopped turning
      xharness::sleep_s(0.02);
      std::vector<float> r = rotation();
      if (r == f.rotations.back()) break;
      f.rotations.push_back(std::move(r));
    }
    f.picture = xharness::capture(dpy, viewer.window(), xharness::Rect{0, 0, 500, 420});
    held.push_back(std::move(f));
  };

  const auto start = std::chrono::steady_clock::now();
  std::vector<float> last = rotation();
  double turned = 0;  // radians, summed between reads
  int reads = 0;
  double next_hold_s = 2.0;
  while (turned / step_angle < 4000 && seconds_since(start) < 15.0) {
    xharness::sleep_s(0.01);
    const std::vector<float> r = rotation();
    ++reads;
    ASSERT_EQ(reliability::rotation_fault(r), "")
        << "after about " << turned / step_angle << " steps";
    turned += angle_between(as_matrix(r), as_matrix(last));
    last = r;
    if (seconds_since(start) > next_hold_s) {
      hold_frame();
      last = rotation();
      next_hold_s += 3.0;
    }
  }
  std::printf("steps run: about %.0f (%.1f rad turned at %.5f rad a step) in %.1f s; "
              "%d reads, %zu frames held\n",
              turned / step_angle, turned, step_angle, seconds_since(start), reads, held.size());
  ASSERT_GT(turned, 10 * step_angle) << "the ball did not spin";

  // A press on the ball stops it.
  xharness::click(dpy, viewer.panel_root_x(ball_x), viewer.panel_root_y(ball_y));
  xharness::sleep_s(0.2);
  const std::vector<float> stopped = rotation();
  xharness::sleep_s(0.5);
  EXPECT_EQ(rotation(), stopped) << "still turning after a press on the ball";
  EXPECT_EQ(reliability::rotation_fault(stopped), "");
  EXPECT_TRUE(same_picture(viewer.scene_area(), reference_scene(500, 500, 0, stopped),
                           current_test_name() + "-stopped"));

  // Each held frame is the scene at one of the matrices read with it.
  for (size_t i = 0; i < held.size(); ++i) {
    const held_frame &f = held[i];
    xharness::Image expected;
    size_t match = 0;
    for (; match < f.rotations.size(); ++match) {
      expected = reference_scene(500, 500, 0, f.rotations[match]);
      if (xharness::compare(f.picture, expected, 2).differing_pixels <= 8) break;
    }
    if (match < f.rotations.size()) {
      std::printf("held frame %zu: the scene at matrix %zu of %zu read\n", i + 1, match + 1,
                  f.rotations.size());
    } else {
      EXPECT_TRUE(same_picture(f.picture, expected,
                               current_test_name() + "-held-" + std::to_string(i + 1)))
          << "held frame " << i + 1 << " is the scene at none of the " << f.rotations.size()
          << " matrices read with it";
    }
  }
}

}  // namespace
