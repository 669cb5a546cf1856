#pragma once

// The maker's control library: every control class the editor's layout builds.
#include "editor/IBInfoMenuQM.h"
#include "editor/IBRadioButtonsControl4.h"
#include "editor/IBSwitchControlQM.h"
