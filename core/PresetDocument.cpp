/*
 * Builds and checks the preset XML with TinyXML. Print assembles a document tree from the
 * plug-in's names and parameter values and prints it to text. Reading goes the other way:
 * CheckHeader must accept a parsed document first, and the Preset element it returns is what
 * ReadParams walks. ReadParams matches each Param to a parameter by name and passes its value to
 * the caller's apply.
 */
#include "core/PresetDocument.h"

#include "core/XmlText.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <tinyxml.h>

namespace preset_document
{
namespace
{
TiXmlElement* AddElement(TiXmlNode& parent, const char* name)
{
  // LinkEndChild hands the new node to parent, which deletes it with the tree, and returns that
  // same node.
  return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddTextElement(TiXmlNode& parent, const char* name, const char* text)
{
  AddElement(parent, name)->LinkEndChild(new TiXmlText(text));
}

bool TextEquals(const TiXmlElement* element, const char* expected)
{
  // A missing element, or one with no text, fails rather than matching an empty name.
  const char* text = element ? element->GetText() : nullptr;
  return text && std::strcmp(text, expected) == 0;
}
} // namespace

std::string Print(const iplug::IPluginBase& plug, const double* values, const char* presetName)
{
  try
  {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = AddElement(doc, "PresetXMLTree");
    root->SetAttribute("version", "1");
    AddTextElement(*root, "PluginVendor", plug.GetMfrName());
    AddTextElement(*root, "PluginName", plug.GetPluginName());
    WDL_String version;
    plug.GetPluginVersionStr(version);
    AddTextElement(*root, "PluginVersion", version.Get());
    TiXmlElement* preset = AddElement(*root, "Preset");
    // Any name, whatever bytes it came with, is written so that the document reads back as UTF-8.
    const char* name = presetName ? presetName : "";
    preset->SetAttribute("name", xml_text::ValidUtf8(name, std::strlen(name)).c_str());
    TiXmlElement* parameter = AddElement(*preset, "Parameter");
    for (int i = 0; i < plug.NParams(); ++i)
    {
      const iplug::IParam* param = plug.GetParam(i);
      TiXmlElement* p = AddElement(*parameter, "Param");
      p->SetAttribute("name", param->GetName());
      // Fixed notation with six decimals. The library's own double attribute uses "%g", which
      // would write 1 for 1.000000. Any double fits: the longest "%f" text is 317 characters.
      char val[512];
      // The printed value is parameter i's, or values[i] when values is not null; values must then
      // hold NParams() entries.
      std::snprintf(val, sizeof val, "%f", values ? values[i] : param->Value());
      p->SetAttribute("val", val);
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    doc.Accept(&printer);
    return printer.Str();
  }
  catch (const std::bad_alloc&)
  {
    // Unwinding destroys doc, which frees the part of the tree already built; the empty string
    // tells callers the build failed.
    return std::string();
  }
}

const TiXmlElement* CheckHeader(const TiXmlDocument& doc, const iplug::IPluginBase& plug,
                                std::string& presetName)
{
  const TiXmlNode* rootNode = doc.FirstChild("PresetXMLTree");
  const TiXmlElement* root = rootNode ? rootNode->ToElement() : nullptr;
  if (!root)
    return nullptr;
  if (!TextEquals(root->FirstChildElement("PluginVendor"), plug.GetMfrName()) ||
      !TextEquals(root->FirstChildElement("PluginName"), plug.GetPluginName()) ||
      !root->FirstChildElement("PluginVersion"))
    return nullptr;
  const TiXmlElement* preset = root->FirstChildElement("Preset");
  // Only the first attribute counts, so a Preset whose name attribute comes second is refused.
  const TiXmlAttribute* name = preset ? preset->FirstAttribute() : nullptr;
  if (!name || std::strcmp(name->Name(), "name") != 0)
    return nullptr;
  presetName = xml_text::ValidUtf8(name->Value(), std::strlen(name->Value()));
  return preset;
}

bool ReadParams(const TiXmlElement* preset, const iplug::IPluginBase& plug,
                const std::function<void(int paramIdx, double value)>& apply)
{
  const TiXmlElement* parameter = preset ? preset->FirstChildElement("Parameter") : nullptr;
  const TiXmlNode* first = parameter ? parameter->FirstChild() : nullptr;
  // A comment or text node first under Parameter fails here, even when Param elements follow it.
  if (!first || !first->ToElement())
    return false;
  for (const TiXmlElement* e = first->ToElement(); e; e = e->NextSiblingElement())
  {
    if (std::strcmp(e->Value(), "Param") != 0)
      return false;
    const char* name = e->Attribute("name");
    if (!name || !*name)
      continue;
    double value = 0.0;
    // On a missing or unreadable val the query leaves value alone, so it stays 0.0.
    e->QueryDoubleAttribute("val", &value);
    // A name that appears twice is applied twice, and the later value wins. Two "GUI Scale" Params
    // with 1.0 and then 2.0 end at 2.0.
    for (int i = 0; i < plug.NParams(); ++i)
      if (std::strcmp(plug.GetParam(i)->GetName(), name) == 0)
      {
        apply(i, value);
        break;
      }
  }
  return true;
}
} // namespace preset_document
