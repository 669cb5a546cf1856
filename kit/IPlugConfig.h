#pragma once

#include "kit/WDLString.h"

namespace iplug
{
// What a plug-in tells the kit about itself, field by field. Read once, at construction.
struct IPlugConfig
{
  int nParams = 0;
  int nPresets = 0;
  const char* channelIOStr = "";
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0; // major << 16 | minor << 8 | patch
  int uniqueID = 0;
  int mfrID = 0;
  int latency = 0;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = false;
  int plugType = 0; // 0 effect
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
};

// What the component entry hands to a new instance: the class name of its editor view factory.
struct IPlugInstanceInfo
{
  WDL_String mCocoaViewFactoryClassName;
};
} // namespace iplug
