// The ball drag that the stalled tests end late (late_input.h): `lead`
// pixels right from the ball's centre, handled, then `last` more, one pixel
// a motion. A single last motion, as Windows folds queued mouse moves into
// one. A ball flicked at its end keeps the turn between its last two
// motions: `last_step`, about `vertical`.
#ifndef TESTS_VIEWER_SUPPORT_LATE_DRAG_H
#define TESTS_VIEWER_SUPPORT_LATE_DRAG_H

#include <glm/glm.hpp>

#include "viewer_support/ball_model.h"
#include "viewer_support/spin_meter.h"

namespace late_drag {

constexpr int lead = 11, last = 1;
inline const glm::dvec3 vertical(0, 1, 0);
inline const double last_step = spin_meter::angle_about(
    glm::dmat3(ball_model::turn_for_drag(lead + last, 0) *
               glm::inverse(ball_model::turn_for_drag(lead + last - 1, 0))),
    vertical);

}  // namespace late_drag

#endif
