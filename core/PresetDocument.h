#pragma once

#include "kit/IPlugPluginBase.h"

#include <functional>
#include <string>

class TiXmlDocument;
class TiXmlElement;

// The preset document: the XML that a preset file holds and that the saved state wraps. Shared by
// the preset files and the state chunk, so both are the same text byte for byte.
//
//   <?xml version="1.0" ?>
//   <PresetXMLTree version="1">
//       <PluginVendor>maker</PluginVendor>
//       <PluginName>plug-in</PluginName>
//       <PluginVersion>v2.7.7</PluginVersion>
//       <Preset name="Init">
//           <Parameter>
//               <Param name="GUI Scale" val="1.000000" />
//               ... one Param per host parameter, in index order
//           </Parameter>
//       </Preset>
//   </PresetXMLTree>
//
// [any-thread] Every function: the functions read or set parameter values atomically and take no lock.
namespace preset_document
{
// The printed document (four spaces of indent per depth, a line feed after every line) for the
// plug-in's current values, or for values[i] as parameter i's value when values is not null,
// under presetName (null gives ""). The name is written as UTF-8 whatever bytes it holds (a byte of
// no UTF-8 sequence is taken as Latin-1), so the document always reads back. Empty when the
// document cannot be built.
std::string Print(const iplug::IPluginBase& plug, const double* values, const char* presetName);

// Reading rules for the header of a parsed document: a PresetXMLTree element holding
// PluginVendor and PluginName whose texts equal the plug-in's maker and plug-in names exactly,
// a PluginVersion (any text) and a Preset whose first attribute is "name". Returns the Preset
// element, with its name in presetName as UTF-8 (a byte of no UTF-8 sequence taken as Latin-1),
// or null when any rule fails.
const TiXmlElement* CheckHeader(const TiXmlDocument& doc, const iplug::IPluginBase& plug,
                                std::string& presetName);

// Reading rules for the values under a Preset element that CheckHeader accepted: Preset needs a
// Parameter child whose first child node is an element; from there every following element must
// be a Param. A Param with no or an empty name is skipped; its val is read with the library's
// "%lf" conversion, 0.0 when missing or not a number; the first parameter in index order with
// exactly that name gets apply(index, value); other names are ignored. Returns false at the first
// element that breaks a rule; the values applied before it stay applied.
bool ReadParams(const TiXmlElement* preset, const iplug::IPluginBase& plug,
                const std::function<void(int paramIdx, double value)>& apply);
} // namespace preset_document
