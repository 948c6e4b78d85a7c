#pragma once

// Atomic file replacement moved to the core, where every layer can use it.
#include "tessel/core/atomic_file.h"
