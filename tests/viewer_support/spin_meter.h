// Follows a flicked "Rotacao" ball from outside the viewer: reads its matrix
// over many idle passes and counts the scene's frames meanwhile, to tell
// whether it turns by the same step at every pass.
//
// How "per pass" is observed: the viewer turns a spinning ball once in each
// idle pass and draws the scene once in each pass, so the scene's frames,
// counted from the server's damage reports that cover the scene's part of
// the window (each frame draws it whole), count the passes. The matrix is
// read between frames: a read during which a frame was reported is taken
// again, so the frames reported before a read are the passes it saw, but
// that the last of them may not have taken its step yet (a pass draws,
// then steps). Reads can miss passes, so two reads in a row lie k steps
// apart for some whole k >= 0. A spin of constant rate by `step` radians
// about a fixed axis therefore shows as: every turn between reads is about
// that axis and a whole multiple of the step (so no pass turned by anything
// else), and those multiples add up to the frames counted over the same
// span, give or take the one pass at either end whose step may not have
// been read yet (so every pass turned once, none stopped or doubled).
#ifndef TESTS_VIEWER_SUPPORT_SPIN_METER_H
#define TESTS_VIEWER_SUPPORT_SPIN_METER_H

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "viewer_support/ball_model.h"
#include "viewer_support/damage_counter.h"
#include "viewer_support/viewer_session.h"

namespace spin_meter {

inline glm::dmat3 as_dmat3(const std::vector<float> &m) {
  glm::dmat3 out;
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) out[c][row] = m[size_t(4 * c + row)];
  return out;
}

inline glm::dmat4 as_dmat4(const std::vector<float> &m) {
  glm::dmat4 out;
  for (int i = 0; i < 16; ++i) glm::value_ptr(out)[i] = m[size_t(i)];
  return out;
}

// The signed angle by which rotation `d` turns about the unit `axis`, and
// (out) how far its own axis leaves that one, as the sine of its angle times
// the sideways part. Precise for small angles, unlike acos of the trace.
inline double angle_about(const glm::dmat3 &d, glm::dvec3 axis, double *off_axis = nullptr) {
  const glm::dvec3 w(d[1][2] - d[2][1], d[2][0] - d[0][2], d[0][1] - d[1][0]);  // 2 sin(a) axis
  const double along = glm::dot(w, axis);
  if (off_axis) *off_axis = glm::length(w - along * axis) / 2;
  return std::atan2(along / 2, (d[0][0] + d[1][1] + d[2][2] - 1) / 2);
}

struct run {
  bool started = false;      // the ball turned on from where the drag left it
  int first_steps = 0;       // steps from the drag's end to the first read
  double first_residual = 0; // that turn off first_steps steps, radians
  int reads = 0;
  int frames = 0;            // scene frames reported from the first read to the last
  long steps = 0;            // whole steps seen over the same span
  double worst_residual = 0; // largest turn between reads less its whole steps
  double worst_off_axis = 0;
  double worst_rotation_error = 0;  // of any matrix read, from a pure rotation
  double total_angle = 0;    // turned from the first read to the last, radians
  std::vector<float> last;   // the last matrix read

  std::string summary() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%d frames, %ld steps in %d reads (first read %d steps in, off them by %.2g "
                  "rad); worst step residual %.2g rad, off axis %.2g, off a rotation %.2g",
                  frames, steps, reads, first_steps, first_residual, worst_residual, worst_off_axis,
                  worst_rotation_error);
    return text;
  }
};

// The ball's matrix. A read can catch the viewer half-way through writing
// its 16 floats; such a read is no rotation, so a read that is none is
// repeated (briefly) until the viewer has finished: a matrix that stays
// off a rotation is returned as it is, for the caller to see.
inline std::vector<float> read_rotation(const viewer_session &v) {
  const process_memory memory = v.memory();
  std::vector<float> r;
  xharness::wait_until(
      [&] {
        r = memory.floats("user_rotation", 16);
        return ball_model::rotation_error(r) < 1e-5;
      },
      2.0, 0.001);
  return r;
}

// Follows a spin that should turn by `step` radians about the unit `axis`
// (screen axes) at every pass, starting from `at_release`, the matrix the
// drag left: waits for it to start, then reads until `frames` scene frames
// have been reported or timeout_s has passed. `scene` counts the frames
// (viewer_session::scene_frames()); once this returns, what it takes
// next are the frames since the last read.
//
// Make `scene` before the drag is let go: its frames up to the first read
// bound the passes the ball can have turned by then. A viewer on a busy
// machine can spin past half a turn before the test gets to read it, and
// from there the angle read is the turn less a whole circle, which is no
// whole number of steps; so the first read is judged against every whole
// number of steps up to that bound, taken round the circle.
inline run follow(const viewer_session &v, damage_counter &scene, const glm::dmat4 &at_release,
                  glm::dvec3 axis, double step, int frames, double timeout_s) {
  run out;
  const glm::dmat3 base_inverse = glm::transpose(glm::dmat3(at_release));
  double angle = 0;  // since at_release, unwrapped
  int counted = 0;   // frames taken since `scene` was made
  const auto frames_since = [&] {
    const int n = scene.take();
    counted += n;
    return n;
  };
  const auto take = [&](double *raw) {
    const std::vector<float> m = read_rotation(v);
    double off = 0;
    *raw = angle_about(as_dmat3(m) * base_inverse, axis, &off);
    out.worst_off_axis = std::max(out.worst_off_axis, off);
    out.worst_rotation_error = std::max(out.worst_rotation_error, ball_model::rotation_error(m));
    out.last = m;
    ++out.reads;
  };
  // A read between frames, taken again while frames are reported during
  // it; returns the frames reported before it, since the last call.
  const auto read_between_frames = [&](double *raw) {
    int reported = frames_since();
    xharness::wait_until(
        [&] {
          take(raw);
          const int during = frames_since();
          reported += during;
          return during == 0;
        },
        10.0, 0.0);
    return reported;
  };
  // Started once it has turned on by half a step or more. A ball that
  // spins past half a turn before the first read comes round to that again
  // within a turn: the wait is for the viewer's frames, as many as two
  // whole turns take, however slowly they come (or timeout_s, should it
  // stop drawing).
  const int two_turns = int(std::ceil(4 * M_PI / step)) + 2;
  double raw = 0;
  int waited = 0;
  frames_since();
  out.started = xharness::wait_until(
      [&] {
        take(&raw);
        return raw >= step / 2 || (waited += frames_since()) > two_turns;
      },
      timeout_s, 0.002) && raw >= step / 2;
  if (!out.started) return out;
  // The span begins at this read: the frames before it are not counted.
  read_between_frames(&raw);
  angle = raw;
  // The whole steps nearest the first read: as the angle says, or any up to
  // one a frame counted so far (and the pass whose frame is yet to come),
  // round the circle.
  out.first_steps = int(std::lround(angle / step));
  out.first_residual = std::abs(angle - out.first_steps * step);
  for (int k = 1; k <= counted + 1; ++k) {
    const double residual = std::abs(std::remainder(angle - k * step, 2 * M_PI));
    if (residual < out.first_residual) {
      out.first_residual = residual;
      out.first_steps = k;
    }
  }

  xharness::wait_until(
      [&] {
        int more = scene.take();
        if (more == 0) return false;
        double now = 0;
        more += read_between_frames(&now);
        out.frames += more;
        // The turn since the last read, taken round the circle the way the
        // frames counted meanwhile say.
        double turn = std::remainder(now - angle, 2 * M_PI);
        turn += 2 * M_PI * std::round((more * step - turn) / (2 * M_PI));
        const long k = std::max(0L, std::lround(turn / step));
        out.worst_residual = std::max(out.worst_residual, std::abs(turn - double(k) * step));
        out.steps += k;
        out.total_angle += turn;
        angle = now;
        return out.frames >= frames;
      },
      timeout_s, 0.002);
  return out;
}

// Whether the steps seen add up to one a pass over the frames counted. At
// either end of the span the last pass reported may not have taken its step
// when the matrix was read, so the two may differ by one; two are allowed.
// A pass that skips its step or takes another is a step off, and any share
// of such passes over hundreds is many.
inline bool one_step_a_pass(const run &r) {
  constexpr long ends = 2;
  return std::abs(r.steps - r.frames) <= ends;
}

// The verdict on a ball that should spin by its step at every pass, for
// `frames` frames or more: what is wrong with the run, or "" when nothing
// is. It must have started, its first read whole steps on from where the
// drag left it, then turned by one step a pass, every pass, about the
// drag's axis, staying a pure rotation.
inline std::string spin_fault(const run &r, int frames) {
  std::string fault;
  const auto add = [&](bool bad, const char *what) {
    if (bad) fault += fault.empty() ? what : std::string("; ") + what;
  };
  add(!r.started, "it did not spin");
  if (!r.started) return fault;
  add(r.first_steps < 1, "its first read no whole step on");
  add(!(r.first_residual < 1e-4), "the first pass turned by another step");
  add(r.frames < frames, "the scene stopped drawing");
  add(!(r.worst_residual < 1e-4), "a pass turned by another step");
  add(!one_step_a_pass(r), "not one step a pass");
  add(!(r.worst_off_axis < 1e-5), "turned about another axis");
  add(!(r.worst_rotation_error < 1e-5), "no longer a pure rotation");
  return fault;
}

// The turn from matrix `from` to matrix `to` about `axis` in whole steps
// (out: how many), less those steps: 0 within float rounding when the ball
// turned by whole steps only.
inline double off_whole_steps(const std::vector<float> &from, const std::vector<float> &to,
                              glm::dvec3 axis, double step, long *steps) {
  const double turn = angle_about(as_dmat3(to) * glm::transpose(as_dmat3(from)), axis);
  *steps = std::lround(turn / step);
  return std::abs(turn - double(*steps) * step);
}

}  // namespace spin_meter

#endif
