// idle_pace.h compiles on its own.
#include "core/idle_pace.h"
