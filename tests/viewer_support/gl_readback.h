// Reads the current GL context's back buffer into an image, top row first.
#ifndef TESTS_VIEWER_SUPPORT_GL_READBACK_H
#define TESTS_VIEWER_SUPPORT_GL_READBACK_H

#include "graphics_libs.h"

#include <algorithm>
#include <vector>

#include "xharness.h"

// Copies the back buffer as tightly packed RGB, reversing the rows because OpenGL returns the
// bottom one first.
inline xharness::image read_back_buffer(int width, int height) {
  glFinish();
  xharness::image img(width, height);
  std::vector<uint8_t> rows(img.bytes.size());
  // The default alignment of 4 would pad rows: at width 5, 15 bytes become 16, overrunning `rows`.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  const size_t stride = size_t(width) * 3;
  for (int y = 0; y < height; ++y)
    std::copy_n(&rows[size_t(height - 1 - y) * stride], stride, &img.bytes[size_t(y) * stride]);
  return img;
}

#endif
