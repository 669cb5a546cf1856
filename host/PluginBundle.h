#pragma once

#include "kit/AUInterface.h"

#include <cstdint>
#include <string>
#include <vector>

// The plug-in as a host reaches it: a bundle loaded at run time, and instances made through the
// bundle's factory and driven only through the plug-in interface and the handlers its lookup
// gives. Everything runs on the calling thread.

// A loaded bundle. Unloaded when the object goes; instances made from it must go first.
class IPluginBundle
{
public:
  IPluginBundle() = default;
  ~IPluginBundle();
  IPluginBundle(const IPluginBundle&) = delete;
  IPluginBundle& operator=(const IPluginBundle&) = delete;

  // Loads the bundle at path and finds its factory. False, with the reason in error, when the file
  // does not load or exports no factory.
  bool Load(const std::string& path, std::string& error);
  TalvoFactoryFunction Factory() const { return mFactory; }

  // The bundle's usual place: "TALVO.so" in the folder of the running executable.
  static std::string DefaultPath();

private:
  void* mHandle = nullptr;
  TalvoFactoryFunction mFactory = nullptr;
};

// One instance through the plug-in interface: opened on creation, closed on destruction.
class IPluginInstance
{
public:
  IPluginInstance() = default;
  ~IPluginInstance();
  IPluginInstance(const IPluginInstance&) = delete;
  IPluginInstance& operator=(const IPluginInstance&) = delete;

  // Makes and opens an instance from factory and looks up its handlers. False, with the reason in
  // error, when the factory gives nothing, open fails or a handler is missing.
  bool Open(TalvoFactoryFunction factory, std::string& error);
  bool IsOpen() const { return mBlock != nullptr; }

  TalvoStatus Initialize() { return mInitialize(mBlock); }
  TalvoStatus Uninitialize() { return mUninitialize(mBlock); }

  TalvoStatus SetFormat(TalvoScope scope, TalvoElement bus, double sampleRate, uint32_t channels);
  TalvoStatus SetU32(TalvoPropertyID property, uint32_t value);
  TalvoStatus SetText(TalvoPropertyID property, const std::string& text);
  TalvoStatus SetInput(TalvoElement bus, TalvoRenderCallback proc, void* refCon);
  // A variable-size property, its size asked for first.
  TalvoStatus GetBytes(TalvoPropertyID property, TalvoElement element, std::vector<uint8_t>& bytes);
  TalvoStatus SetBytes(TalvoPropertyID property, const std::vector<uint8_t>& bytes);
  TalvoStatus GetParameterInfo(TalvoParameterID id, TalvoParameterInfo& info);

  TalvoStatus SetParameter(TalvoParameterID id, double value);
  TalvoStatus GetParameter(TalvoParameterID id, double& value);
  TalvoStatus ScheduleParameters(const TalvoParameterEvent* events, uint32_t n)
  {
    return mScheduleParameters(mBlock, events, n);
  }
  TalvoStatus Render(const TalvoTimeStamp& stamp, uint32_t nFrames, TalvoBufferList& output);

  // The main-thread tick, every kTickMs while the instance lives.
  static constexpr int kTickMs = 20;
  TalvoStatus Idle() { return mIdle(mBlock); }

  // The editor view (kit/AUInterface.h): parent 0 opens it headless.
  TalvoStatus OpenView(uint64_t parentWindow, uint32_t& pixelWidth, uint32_t& pixelHeight)
  {
    return mOpenView(mBlock, parentWindow, &pixelWidth, &pixelHeight);
  }
  TalvoStatus CloseView() { return mCloseView(mBlock); }
  TalvoStatus GetViewSize(uint32_t& pixelWidth, uint32_t& pixelHeight)
  {
    return mGetViewSize(mBlock, &pixelWidth, &pixelHeight);
  }
  TalvoStatus ViewEvent(const TalvoViewEvent& event) { return mViewEvent(mBlock, &event); }
  // The view's pixels (0xAARRGGBB, rows from the top) into pixels, resized to fit.
  TalvoStatus ReadViewPixels(std::vector<uint32_t>& pixels, uint32_t& pixelWidth, uint32_t& pixelHeight);
  TalvoStatus FindViewMenuItem(const char* text, float& x, float& y)
  {
    return mFindViewMenuItem(mBlock, text, &x, &y);
  }

private:
  void Close();

  void* mBlock = nullptr;
  TalvoPlugInInterface* mIface = nullptr;
  TalvoInitializeProc mInitialize = nullptr;
  TalvoUninitializeProc mUninitialize = nullptr;
  TalvoGetPropertyInfoProc mGetPropertyInfo = nullptr;
  TalvoGetPropertyProc mGetProperty = nullptr;
  TalvoSetPropertyProc mSetProperty = nullptr;
  TalvoSetParameterProc mSetParameter = nullptr;
  TalvoScheduleParametersProc mScheduleParameters = nullptr;
  TalvoRenderProc mRender = nullptr;
  TalvoGetParameterProc mGetParameter = nullptr;
  TalvoIdleProc mIdle = nullptr;
  TalvoOpenViewProc mOpenView = nullptr;
  TalvoCloseViewProc mCloseView = nullptr;
  TalvoGetViewSizeProc mGetViewSize = nullptr;
  TalvoViewEventProc mViewEvent = nullptr;
  TalvoReadViewPixelsProc mReadViewPixels = nullptr;
  TalvoFindViewMenuItemProc mFindViewMenuItem = nullptr;
};
