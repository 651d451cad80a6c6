// Exits 0 if two PNG pictures are the same within the pixel tests' usual
// tolerance (a handful of pixels, channel tolerance 2), 1 if not, saying why.
//   png-match A.png B.png
#include <cstdio>
#include <exception>

#include "xharness.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s A.png B.png\n", argv[0]);
    return 2;
  }
  try {
    return xharness::images_match(xharness::read_png(argv[1]), xharness::read_png(argv[2])) ? 0 : 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "png-match: %s\n", e.what());
    return 2;
  }
}
