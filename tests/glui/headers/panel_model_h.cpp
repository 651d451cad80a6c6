// panel_model.h compiles on its own.
#include "core/panel_model.h"
