// The sanitized build's leak check, proven both ways on the real viewer's
// code: run as it is, ending as Esc ends it, no leak is reported (the
// suppressions in tests/lsan.supp cover what the GL and GLUT libraries leave
// behind); with a leak of ours planted in each frame, LeakSanitizer fails the
// program and names our function.
#include <gtest/gtest.h>

#include "xharness.h"

namespace {

TEST(PlantedLeak, OnlyOursIsReported) {
  xharness::xvfb server;
  struct run_case {
    const char *argument;
    bool leaks;
  };
  for (const run_case c : {run_case{"none", false}, run_case{"leak", true}}) {
    SCOPED_TRACE(c.argument);
    xharness::child_process probe(xharness::program_path("LEAK_PROBE", LEAK_PROBE),
                                  {"leak_probe", c.argument}, server.name());
    const std::optional<int> status = probe.wait_exit(120);
    ASSERT_TRUE(status) << probe.describe();
    const std::string out = probe.output();
    if (!c.leaks) {
      EXPECT_EQ(*status, 0) << probe.describe(60);
      EXPECT_EQ(out.find("LeakSanitizer"), std::string::npos) << out;
      continue;
    }
    EXPECT_NE(*status, 0) << probe.describe(60);
    EXPECT_NE(out.find("Direct leak of "), std::string::npos) << out;
    EXPECT_NE(out.find("planted_leak"), std::string::npos) << out;
  }
}

}  // namespace
