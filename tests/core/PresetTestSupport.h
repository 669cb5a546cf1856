#pragma once

// Shared by the preset, state and construction tests: the preset document of the defaults as it
// must be written, and small helpers around documents, files and chunks.

#include "core/TALVO.h"
#include "tests/support/TestDataHome.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace talvo_test
{
// The document of every default value under preset name presetName, byte for byte.
inline std::string DefaultsDocument(const std::string& presetName = "Init")
{
  return "<?xml version=\"1.0\" ?>\n"
         "<PresetXMLTree version=\"1\">\n"
         "    <PluginVendor>Quillmarsh</PluginVendor>\n"
         "    <PluginName>TALVO</PluginName>\n"
         "    <PluginVersion>v2.7.7</PluginVersion>\n"
         "    <Preset name=\"" +
         presetName +
         "\">\n"
         "        <Parameter>\n"
         "            <Param name=\"GUI Scale\" val=\"1.000000\" />\n"
         "            <Param name=\"Toggle Tooltips\" val=\"1.000000\" />\n"
         "            <Param name=\"ByPass Off/On\" val=\"0.000000\" />\n"
         "            <Param name=\"Processing Mode\" val=\"0.000000\" />\n"
         "            <Param name=\"XOver1 Freq.\" val=\"200.000000\" />\n"
         "            <Param name=\"XOver2 Freq.\" val=\"700.000000\" />\n"
         "            <Param name=\"XOver3 Freq.\" val=\"2500.000000\" />\n"
         "            <Param name=\"XOver4 Freq.\" val=\"8000.000000\" />\n"
         "            <Param name=\"Filter Slope\" val=\"0.000000\" />\n"
         "            <Param name=\"LF Mute\" val=\"0.000000\" />\n"
         "            <Param name=\"LMF Mute\" val=\"0.000000\" />\n"
         "            <Param name=\"MF Mute\" val=\"0.000000\" />\n"
         "            <Param name=\"HMF Mute\" val=\"0.000000\" />\n"
         "            <Param name=\"HF Mute\" val=\"0.000000\" />\n"
         "            <Param name=\"LF Solo\" val=\"0.000000\" />\n"
         "            <Param name=\"LMF Solo\" val=\"0.000000\" />\n"
         "            <Param name=\"MF Solo\" val=\"0.000000\" />\n"
         "            <Param name=\"HMF Solo\" val=\"0.000000\" />\n"
         "            <Param name=\"HF Solo\" val=\"0.000000\" />\n"
         "            <Param name=\"Monitor Mode\" val=\"0.000000\" />\n"
         "            <Param name=\"Dim Off/On\" val=\"0.000000\" />\n"
         "            <Param name=\"Dim Val\" val=\"-18.000000\" />\n"
         "            <Param name=\"Output Volume\" val=\"0.000000\" />\n"
         "            <Param name=\"Monitor Placement\" val=\"0.000000\" />\n"
         "            <Param name=\"CH Route 1\" val=\"0.000000\" />\n"
         "            <Param name=\"CH Route 2\" val=\"0.000000\" />\n"
         "            <Param name=\"CH Route 3\" val=\"0.000000\" />\n"
         "            <Param name=\"CH Route 4\" val=\"0.000000\" />\n"
         "            <Param name=\"CH Route 5\" val=\"0.000000\" />\n"
         "            <Param name=\"Enable Keyboard Control\" val=\"0.000000\" />\n"
         "            <Param name=\"Swap Left/Right\" val=\"0.000000\" />\n"
         "            <Param name=\"Online Update Check\" val=\"1.000000\" />\n"
         "            <Param name=\"Enable side chain\" val=\"0.000000\" />\n"
         "            <Param name=\"Monitor side chain\" val=\"0.000000\" />\n"
         "        </Parameter>\n"
         "    </Preset>\n"
         "</PresetXMLTree>\n";
}

// text with the first occurrence of from replaced by to (the test fails when from is missing).
inline std::string Replace(std::string text, const std::string& from, const std::string& to)
{
  const size_t at = text.find(from);
  if (at == std::string::npos)
    return "<missing: " + from + ">";
  return text.replace(at, from.size(), to);
}

inline std::string ReadFile(const std::string& path)
{
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return "<no file>";
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, n);
  std::fclose(file);
  return text;
}

// A state chunk in the saved layout around text, with the sizes the writer would give.
inline iplug::IStateChunk ChunkOf(const std::string& text)
{
  iplug::IStateChunk chunk;
  int start = 0;
  IExtSerializer::AppendHeader(chunk, start);
  chunk.PutU32(static_cast<uint32_t>(text.size()));
  chunk.PutBytes(text.data(), static_cast<int>(text.size()));
  IExtSerializer::CompleteSizes(chunk, start);
  return chunk;
}

inline std::string ChunkBytes(const iplug::IStateChunk& chunk, int from = 0)
{
  if (from >= chunk.Size())
    return std::string();
  return std::string(reinterpret_cast<const char*>(chunk.GetData()) + from,
                     static_cast<size_t>(chunk.Size() - from));
}

// The parameter values of an instance, in index order.
inline std::vector<double> ParamValues(const TALVO& plug)
{
  std::vector<double> values;
  for (int i = 0; i < plug.NParams(); ++i)
    values.push_back(plug.GetParam(i)->Value());
  return values;
}

inline std::vector<double> DefaultValues(const TALVO& plug)
{
  std::vector<double> values;
  for (int i = 0; i < plug.NParams(); ++i)
    values.push_back(plug.GetParam(i)->GetDefault());
  return values;
}

// An instance in a data home of its own (made before the instance, gone after it).
struct HomedPlug
{
  HomedPlug() : plug(std::make_unique<TALVO>(MakeTALVOInstanceInfo())) {}
  ScopedDataHome home;
  std::unique_ptr<TALVO> plug;
};
} // namespace talvo_test
