// panel.h compiles on its own.
#include "core/panel.h"
