#pragma once

#include "kit/WDLString.h"

namespace iplug
{
// [any-thread] (reads the environment; do not call while another thread changes it): the folder in
// which applications keep their per-user data, without a trailing separator. On Linux that is
// $XDG_DATA_HOME, or $HOME/.local/share when the variable is unset, empty or not an absolute path
// (the home folder comes from the user database when $HOME is unusable too). The user's folder is
// created (mode 0700, like the desktop standard asks) when it is missing, so callers may take it
// to exist, as they may on the platforms that always have one. isSystem asks for the folder that
// all users share instead (the first entry of $XDG_DATA_DIRS, or /usr/local/share), which is not
// created. Returns false, with path empty, when no folder can be named.
bool AppSupportPath(WDL_String& path, bool isSystem = false);
} // namespace iplug
