// control_math.h compiles on its own.
#include "core/control_math.h"
