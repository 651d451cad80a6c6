// Reference pictures in the source tree (see reference_picture.h).
#include "reference_picture.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// Whether the reference pictures are being written rather than compared.
bool updating_reference_pictures() {
  const char *v = std::getenv("UPDATE_REFERENCE_PICTURES");
  // Only the exact value "1" switches to writing; unset, empty, "0" or "true" all leave the
  // comparison on.
  return v && std::string(v) == "1";
}

}  // namespace

::testing::AssertionResult matches_reference(const xharness::image &seen, const std::string &dir,
                                             const std::string &name) {
  const std::string path = dir + "/" + name + ".png";
  // This branch comes before the reference is read, so a picture that does not exist yet can be
  // created here.
  if (updating_reference_pictures()) {
    if (!xharness::write_png(seen, path)) return ::testing::AssertionFailure() << "cannot write " << path;
    std::printf("wrote %s\n", path.c_str());
    return ::testing::AssertionSuccess();
  }
  xharness::image expected;
  try {
    // A reference that cannot be read arrives as an exception; catching it turns it into an
    // ordinary assertion failure, with the seen picture kept for inspection.
    expected = xharness::read_png(path);
  } catch (const std::exception &e) {
    xharness::save_on_failure(seen, name + "-seen");
    return ::testing::AssertionFailure() << e.what() << " (UPDATE_REFERENCE_PICTURES=1 writes it)";
  }
  if (xharness::images_match(seen, expected)) return ::testing::AssertionSuccess();
  // The verdict has already fallen; this second comparison only supplies the numbers for the
  // message.
  const xharness::diff d = xharness::compare(seen, expected, 2);
  const std::string saved = xharness::save_on_failure(seen, name + "-seen");
  return ::testing::AssertionFailure()
         << d.differing_pixels << " pixels differ from " << path << " (8 allowed, largest channel difference "
         << d.max_channel_delta << "); seen: " << saved;
}
