// Keeps Mesa's GL driver loaded until a sanitized program has ended. Linked
// into every program of a VIEWER_SANITIZE build, and only there.
//
// At exit freeglut's own exit handler closes its display, Mesa unloads its
// driver with it, and only then does LeakSanitizer look for leaks: what the
// driver left allocated is reported from "<unknown module>", so neither a
// reader nor the suppressions (tests/lsan.supp) can tell it from our own.
// Opening the driver once more with RTLD_NODELETE, in programs that use GL,
// keeps it mapped to the end.
#include <dlfcn.h>

namespace {

__attribute__((constructor)) void keep_gl_driver() {
  if (!dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD)) return;  // no GL here
  dlopen(GL_DRIVER_PATH, RTLD_LAZY | RTLD_NODELETE);
}

}  // namespace
