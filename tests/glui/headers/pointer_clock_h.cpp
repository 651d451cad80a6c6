// pointer_clock.h compiles on its own.
#include "core/pointer_clock.h"
