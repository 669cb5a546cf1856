#pragma once

// The maker's control library: every control class the editor's layout builds.
#include "editor/IBBitmapControlQM.h"
#include "editor/IBCornerResizerControlQM.h"
#include "editor/IBKnobMultiControlQM.h"
#include "editor/IBPopupMenuQM.h"
#include "editor/IBRadioButtonsControl4.h"
#include "editor/IBSwitchControlQM.h"
#include "editor/IBUpdateControlQM.h"
#include "editor/IVParameterControlHiddenQM.h"
#include "editor/IVParameterControlQM.h"
#include "editor/KeyShortcuts.h"
