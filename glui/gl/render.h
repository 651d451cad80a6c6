// The GL 1.x renderer of a panel: draws the core's state into the panel's
// own context and changes nothing, neither the model nor the GL state it
// found (attributes and matrices are pushed and popped). Windows, events
// and buffer swaps are the GLUT adapter's.
#ifndef GLUI_GL_RENDER_H
#define GLUI_GL_RENDER_H

#include <string>

#include "core/panel_model.h"

namespace glui_gl {

// The width in pixels of a control's label as draw_panel draws it.
int label_width(const std::string &label);

// Draws the whole panel into a width x height window.
void draw_panel(const glui_core::panel_model &panel, int width, int height);

}  // namespace glui_gl

#endif
