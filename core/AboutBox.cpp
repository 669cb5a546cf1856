/*
 * Builds the text of the about box and the address of the update check, and shows each through the
 * editor. MakeAboutText reads the plug-in's identity, host, channels, latency, sample rate and
 * block size through mPlug, so mPlug must be set first. ShowAbout and CheckForUpdate do nothing
 * while the editor is closed. FillAddress fills only "%s" and "%%", so the caller's format never
 * reaches a printf-style call.
 */
#include "core/TALVO.h"

#include "kit/IGraphicsLinux.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// Host identifiers 1 to 60, as the about box names them.
const char* const kHostNames[] = {
    "Reaper",
    "Protools",
    "Cubase",
    "Nuendo",
    "Cakewalk",
    "Vegas",
    "FL Studio",
    "Samplitude",
    "Ableton Live",
    "Tracktion",
    "n-Track Studio",
    "Melodyne",
    "Vst-Scanner",
    "Aulab",
    "Forte",
    "Chainer",
    "Audition",
    "Orion",
    "Bias",
    "Sawstudio",
    "Logic Pro",
    "Garageband",
    "Digital Performer",
    "Standalone",
    "Audiomulch",
    "Studio One",
    "Vst3 Test Host",
    "Ardour",
    "Renoise",
    "OpenMPT",
    "Wavelab",
    "Wavelab Elements",
    "TwistedWave",
    "Bitwig Studio",
    "WWW",
    "Reason",
    "GoldWave",
    "Waveform",
    "Audacity",
    "Acoustica",
    "Plugindoctor",
    "Izotope RX",
    "Savihost",
    "Blue Cat's Vst Host",
    "Sadie",
    "SpectraLayers",
    "VSTHost",
    "VST Plugin Analyser",
    "Wavosaur",
    "Mixbus32C",
    "Kushview Element",
    "Juce VST Host",
    "NI Komplete Kontrol",
    "VST3Shell",
    "Luna",
    "AudioGridderServer",
    "VST Live",
    "Equalizer APO",
    "Architect",
    "Izotope VST3 Host",
};
// The count comes from the table itself, and the assertion ties it to the kit's last host id, so a
// host added on one side without the other stops the build.
constexpr int kNumHostNames = static_cast<int>(sizeof(kHostNames) / sizeof(kHostNames[0]));
static_assert(kNumHostNames == 60 && iplug::kHostiZotopeVST3Host == 60, "one display name per host id 1..60");

constexpr size_t kProductNameBuffer = 256;
constexpr size_t kAddressBuffer = 1024;
constexpr const char* kNoGPUSuffix = "nogpu";

std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Formatted(const char* format, ...)
{
  char buffer[256];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the full text would have had, which can exceed the buffer. For a
  // 300-character result n is 300, and the kept text is cut to 255 characters. A negative n, an
  // encoding error, gives an empty string.
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? std::string()
               : std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// The address format filled the way the update check needs it, and no other way: each "%s" takes
// the next of the two values (an empty one after them), "%%" gives "%", and nothing else in the
// format is read as a directive, so no format can read past the two values.
std::string FillAddress(const char* format, const char* first, const char* second)
{
  std::string out;
  const char* values[] = {first, second};
  int next = 0;
  for (const char* p = format; *p; ++p)
  {
    if (p[0] == '%' && p[1] == 's')
    {
      // A third "%s" and any after it add nothing, but next still counts up.
      out += next < 2 ? values[next] : "";
      ++next;
      // This skips the 's'. Reading p[1] stays in bounds because p[0] is a '%' and not the
      // terminator, so a lone '%' at the end is copied as it is.
      ++p;
    }
    else if (p[0] == '%' && p[1] == '%')
    {
      out += '%';
      ++p;
    }
    else
      out += *p;
  }
  // The result is cut to 1023 characters.
  if (out.size() > kAddressBuffer - 1)
    out.resize(kAddressBuffer - 1);
  return out;
}
} // namespace

const char* IMPlugPaths::HostDisplayName(int host)
{
  // Ids count from 1, so host 1 is entry 0, "Reaper". Host 0 and host 61 both give "Unknown".
  return host >= 1 && host <= kNumHostNames ? kHostNames[host - 1] : "Unknown";
}

const char* IMPlugPaths::ProcessorFamily()
{
#if defined(__aarch64__)
  return "ARM";
#elif defined(__x86_64__)
  return "INTEL";
#else
#error "a processor family for the about box"
#endif
}

std::string IMPlugPaths::MakeAboutText(const char* buildDate, const char* buildTime) const
{
  const TALVO& plug = *mPlug;
  int major = 0, minor = 0, patch = 0;
  plug.GetPluginVersionParts(major, minor, patch);
  const int latency = plug.ReportedLatency();
  const double sampleRate = plug.SampleRate();

  std::string text;
  text += std::string("Manufacturer: ") + plug.GetMfrName() + "\n";
  text += std::string("Plugin name: ") + plug.GetPluginName() + "\n";
  text += Formatted("Version: %d.%d.%d\n", major, minor, patch);
  text += std::string("Build date: ") + (buildDate ? buildDate : "") + "\n";
  text += std::string("Build time: ") + (buildTime ? buildTime : "") + "\n";
  text += "\n";
  text += std::string("Format: ") + plug.GetAPIString() + " " + plug.GetArchStr() + " (" + ProcessorFamily() +
          ", " + iplug::IGraphicsLinux::kDrawingAPIName + ", " + iplug::IGraphicsLinux::kWindowSystemName +
          ")\n";
  text += std::string("Host: ") + HostDisplayName(plug.GetHost()) + "\n";
  text += Formatted("Channels: %d-%d (%d-%d)\n", plug.NChannelsConnected(iplug::kInput),
                    plug.NChannelsConnected(iplug::kOutput), plug.MaxNChannels(iplug::kInput),
                    plug.MaxNChannels(iplug::kOutput));
  // For example, 512 samples at 48000 Hz gives 512 * 1000 / 48000 = 10.67, printed as "10.7 ms".
  text += Formatted("Plugin delay: %d smp (%.1lf ms)\n", latency, latency * 1000.0 / sampleRate);
  text += Formatted("Sample Rate: %.2lf Hz\n", sampleRate);
  text += Formatted("Block Size: %d smp\n", plug.BlockSize());
  text += "\n";
  text += "Trademarks:\n";
  text += "VST/VST3: Steinberg Media Technologies GmbH\n";
  text += "AAX: Avid Technology Inc.\n";
  text += "AU: Apple Inc.\n";
  return text;
}

void IMPlugPaths::ShowAbout()
{
  iplug::IGraphics* ui = mPlug ? mPlug->GetUI() : nullptr;
  if (!ui)
    return;
  // __DATE__ and __TIME__ are when this file was compiled, not when the box is shown.
  const std::string text = MakeAboutText(__DATE__, __TIME__);
  ui->ShowMessageBox(text.c_str(), "About", iplug::kMB_OK, nullptr);
}

void IMPlugPaths::CheckForUpdate(const char* productName, const char* version, const char* addressFormat)
{
  iplug::IGraphics* ui = mPlug ? mPlug->GetUI() : nullptr;
  if (!ui)
    return;
  // A name longer than the buffer is cut to fit it.
  char name[kProductNameBuffer];
  // "%s" copies the name at most 255 characters long and always ends it with a NUL. A null name
  // becomes "".
  std::snprintf(name, sizeof name, "%s", productName ? productName : "");
  const size_t len = std::strlen(name);
  const size_t suffixLen = std::strlen(kNoGPUSuffix);
  // For example, "TALVOnogpu" has length 10 and the suffix has length 5, so the name is cut at 5
  // to "TALVO". A name that is exactly "nogpu" becomes empty.
  if (len >= suffixLen && std::strcmp(name + len - suffixLen, kNoGPUSuffix) == 0)
    name[len - suffixLen] = '\0';
  // Null format or version pointers become "", so FillAddress never reads a null pointer.
  const std::string address = FillAddress(addressFormat ? addressFormat : "", name, version ? version : "");
  ui->OpenURL(address.c_str());
  // The mouse capture is released after the browser is asked to open the page.
  ui->ReleaseMouseCapture();
}
