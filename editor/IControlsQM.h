#pragma once

// The maker's control library: every control class the editor's layout builds.
#include "editor/IBRadioButtonsControl4.h"
#include "editor/IBSwitchControlQM.h"
