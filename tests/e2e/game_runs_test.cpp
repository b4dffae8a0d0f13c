// The game itself, on its own scenes and levels.
#include "app_process.h"
