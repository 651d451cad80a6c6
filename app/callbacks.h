// The scene window's event callbacks: the reshape keeps the viewport in step,
// Esc ends the program, and the rest only redraw (the panel's controls are
// the toolkit's, on the panel's own window).
#ifndef APP_CALLBACKS_H
#define APP_CALLBACKS_H

void on_reshape(int width, int height);
void on_key(unsigned char key, int x, int y);
void on_mouse(int button, int state, int x, int y);
void on_motion(int x, int y);
void on_passive_motion(int x, int y);
void on_idle();

// The aspect ratio to keep for a free area of width x height: its width over
// its height, or the previous ratio while the area is empty, so the
// projection never gets a non-finite value.
inline float next_view_aspect(float previous, int width, int height) {
  if (width <= 0 || height <= 0) return previous;
  return float(double(width) / double(height));
}

#endif
