// Reference pictures kept with the tests: what a test sees is held against a
// PNG in the source tree, with images_match's usual tolerance. With
// UPDATE_REFERENCE_PICTURES=1 in the environment the test writes what it
// sees there instead (and passes), which is how a deliberate change to a
// look is made: the new pictures go into the same commit as the change.
#ifndef TESTS_VIEWER_SUPPORT_REFERENCE_PICTURE_H
#define TESTS_VIEWER_SUPPORT_REFERENCE_PICTURE_H

#include <gtest/gtest.h>

#include <string>

#include "xharness.h"

// `seen` against DIR/NAME.png. A mismatch (or a missing or unreadable
// reference) saves `seen` as the artefact NAME-seen.png and says how many
// pixels differ.
::testing::AssertionResult matches_reference(const xharness::image &seen, const std::string &dir,
                                             const std::string &name);

#endif
