#pragma once

// The configuration of a kit test's own plug-in: nParams parameters, nPresets preset slots, the
// channel configurations io, named "Plug" ("Product") by "Maker", with an editor. A test that
// needs more (an identity, chunks, an editor size) sets those fields on the result.

#include "kit/IPlugConfig.h"

namespace talvo_test
{
inline iplug::IPlugConfig KitConfig(int nParams, int nPresets = 1, const char* io = "2-2")
{
  iplug::IPlugConfig c;
  c.nParams = nParams;
  c.nPresets = nPresets;
  c.channelIOStr = io;
  c.pluginName = "Plug";
  c.productName = "Product";
  c.mfrName = "Maker";
  c.plugHasUI = true;
  return c;
}
} // namespace talvo_test
