// render.h compiles on its own.
#include "gl/render.h"
