// layout.h compiles on its own.
#include "core/layout.h"
