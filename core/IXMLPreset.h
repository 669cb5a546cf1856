#pragma once

#include "kit/IPlugAU.h"
#include "kit/WDLString.h"

// Preset files: the preset document on disk (extension ".qps"), and the default preset
// "default.qps" in the data folder's "AU" subfolder. A mixin without state or virtual
// operations; each operation takes the plug-in it works on.
//
// Threads, as each operation's tag says: the saves run on the main thread (a UI command), the
// default load on the constructing thread. Parameter values are read and set atomically; no lock is taken.
class IXMLPreset
{
public:
  // [main-thread] Writes the preset document of the current values under presetName to path. The file is
  // replaced as a whole or not at all (iplug::IPendingFile): the document goes to a new file
  // next to it, is flushed to the disk and then renamed over path, so a failed write (disk full, no
  // permission, a folder that does not exist) keeps the old file and leaves no stray file behind. Returns
  // whether path now holds the new document. An existing file keeps its permission bits.
  static bool SavePresetFile(iplug::IPlugAU* plug, const WDL_String& path, const WDL_String& presetName);
  // [main-thread] SavePresetFile to folder + "/default.qps" under the preset name "Init".
  static bool SaveDefaultPreset(iplug::IPlugAU* plug, const WDL_String& folder);

  // [main-thread] Or the constructing thread. Reads a preset file and sets the parameters (stepped and
  // clamped by IParam::Set). A file of another maker or plug-in, or one that breaks the reading rules before
  // its values, changes nothing and gives false; a bad element among the values stops the reading with false,
  // and the values set before it stay set (with atStartup false the handler then hears of every parameter
  // with kSourcePresetRecall and the host that the preset changed). A file larger than
  // kTalvoMaxStateFileBytes is refused without being read, and one nested more than 64 elements deep before
  // it is parsed. presetName gets the file's preset name, as UTF-8, once the header passes. On success the
  // current preset slot is serialised again under that name (renamed only when the name is not empty).
  // atStartup false also restores that slot, serialises it once more and tells the host that the preset
  // changed; neither the host nor the plug-in's change handler hears of a start-up load.
  static bool LoadPresetFile(iplug::IPlugAU* plug, const WDL_String& path, WDL_String& presetName,
                             bool atStartup);
  // [host-thread: open] LoadPresetFile at start-up from folder + "/default.qps".
  static bool LoadDefaultPreset(iplug::IPlugAU* plug, const WDL_String& folder);

  // [any-thread] Checks a preset file like LoadPresetFile but sets no parameter: every Param that names a
  // parameter stores its value as read (neither stepped nor clamped) into values[index]; other
  // entries keep what the caller put there. values holds one entry per host parameter.
  static bool ReadPresetFileValues(iplug::IPlugAU* plug, const WDL_String& path, double* values,
                                   WDL_String& presetName);
};
