#pragma once

#include "kit/IPlugPluginBase.h"
#include "kit/IPlugStructs.h"

// The preset document inside a state chunk: a 32-bit little-endian text length L, then the L
// bytes of the document's text (no terminating NUL). A mixin without state or virtual
// operations; each operation takes the plug-in it works on.
//
// [host-thread: state or open] Every operation: the host's state thread (normally main), or the
// constructing thread for the preset slots. Values are read and set atomically; no lock is taken.
class IXMLParameters
{
public:
  // Appends L and the text of the document of the current values under the name of preset slot
  // 0 ("" without slots). Returns false, and appends nothing, when the text is empty or cannot be
  // appended.
  static bool WriteParamsXML(const iplug::IPluginBase* plug, iplug::IStateChunk& chunk);
  // As WriteParamsXML with values[i] for parameter i and presetName (null gives "").
  static bool WriteValuesXML(const iplug::IPluginBase* plug, const double* values, iplug::IStateChunk& chunk,
                             const char* presetName);
  // Reads L and the text at pos and applies the document: a text of another maker or plug-in, a
  // damaged text, one nested more than 64 elements deep, or a length that runs past the chunk
  // gives 0 with nothing changed. Once the header passes, preset slot 0 takes the document's
  // preset name as UTF-8 (bytes of no UTF-8 sequence read as Latin-1), cut to at most 255 bytes
  // between two characters; the values then go through IParam::Set, and a bad element among them
  // gives 0 with the values set before it kept. When any value was set, OnParamReset
  // (kSourcePresetRecall) runs, also after such a failure; when every value is read, the result
  // is pos + 4 + L.
  static int ReadParamsXML(iplug::IPluginBase* plug, const iplug::IStateChunk& chunk, int pos);
};
