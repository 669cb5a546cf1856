#pragma once

// Moved to tests/support/TestDataHome.h; this name stays only for the one benchmark that still
// includes it by the old path.
#include "tests/support/TestDataHome.h"
