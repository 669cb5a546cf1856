/*
 * Gives tests one plug-in instance driven only through the C interface and keeps the state a host
 * would hold beside it. The constructor asks the factory for a block, reads its start as the
 * interface table and looks up every handler once by selector. Open hands the instance this
 * client's address as its handle. Connect installs Pull as the input callback, so rendering reads
 * `input` and writes `output` through RenderBlock. The frame counter ties the two together: each
 * successful block advances it, and Pull uses the stamp it gives as the index into `input`.
 */
#pragma once

// A host's side of the plug-in interface for tests: one instance from a factory, its handlers
// looked up by selector, and helpers for the calls tests make often. Uses nothing but the C
// interface, so the same client drives the statically linked plug-in and a loaded bundle.
//
//   AUTestClient au(&TALVO_Factory);
//   au.Open();
//   au.Format(2, 0, 2, 48000.0); au.SetU32(kTalvoProperty_MaximumFramesPerSlice, 512);
//   au.Initialize();                                    // or au.Start("Reaper", 2, 0, 2, 48000.0, 512)
//   au.input[0] = {left, right};                        // what the main input callback delivers
//   au.RenderBlock(512);                                // au.output now holds the block

#include "kit/AUInterface.h"

#include <cstdlib>
#include <cstring>
#include <vector>

class AUTestClient
{
public:
  // With a null block nothing is looked up and every handler stays nullptr.
  explicit AUTestClient(TalvoFactoryFunction factory)
      : mBlock(factory(nullptr)), mIface(static_cast<TalvoPlugInInterface*>(mBlock))
  {
    if (!mBlock)
      return;
    // Find casts each pointer returned by the interface's Lookup to the type its selector names.
    initialize = Find<TalvoInitializeProc>(kTalvoInitializeSelect);
    uninitialize = Find<TalvoUninitializeProc>(kTalvoUninitializeSelect);
    getPropertyInfo = Find<TalvoGetPropertyInfoProc>(kTalvoGetPropertyInfoSelect);
    getProperty = Find<TalvoGetPropertyProc>(kTalvoGetPropertySelect);
    setProperty = Find<TalvoSetPropertyProc>(kTalvoSetPropertySelect);
    getParameter = Find<TalvoGetParameterProc>(kTalvoGetParameterSelect);
    setParameter = Find<TalvoSetParameterProc>(kTalvoSetParameterSelect);
    reset = Find<TalvoResetProc>(kTalvoResetSelect);
    addPropertyListener = Find<TalvoAddPropertyListenerProc>(kTalvoAddPropertyListenerSelect);
    removePropertyListener = Find<TalvoRemovePropertyListenerProc>(kTalvoRemovePropertyListenerSelect);
    removePropertyListenerWithUserData =
        Find<TalvoRemovePropertyListenerWithUserDataProc>(kTalvoRemovePropertyListenerWithUserDataSelect);
    render = Find<TalvoRenderProc>(kTalvoRenderSelect);
    addRenderNotify = Find<TalvoAddRenderNotifyProc>(kTalvoAddRenderNotifySelect);
    removeRenderNotify = Find<TalvoRemoveRenderNotifyProc>(kTalvoRemoveRenderNotifySelect);
    scheduleParameters = Find<TalvoScheduleParametersProc>(kTalvoScheduleParametersSelect);
    idle = Find<TalvoIdleProc>(kTalvoIdleSelect);
    openView = Find<TalvoOpenViewProc>(kTalvoOpenViewSelect);
    closeView = Find<TalvoCloseViewProc>(kTalvoCloseViewSelect);
    getViewSize = Find<TalvoGetViewSizeProc>(kTalvoGetViewSizeSelect);
    viewEvent = Find<TalvoViewEventProc>(kTalvoViewEventSelect);
    readViewPixels = Find<TalvoReadViewPixelsProc>(kTalvoReadViewPixelsSelect);
    findViewMenuItem = Find<TalvoFindViewMenuItemProc>(kTalvoFindViewMenuItemSelect);
  }

  // An instance still open is closed; a block never opened is freed as the factory allocated it.
  ~AUTestClient()
  {
    // A block that Close has been called on is left to the interface. Only a block that was never
    // opened successfully and never closed is freed with std::free.
    if (mOpen)
      Close();
    else if (!mClosed)
      std::free(mBlock);
  }

  // A copy would close or free the same block a second time.
  AUTestClient(const AUTestClient&) = delete;
  AUTestClient& operator=(const AUTestClient&) = delete;

  void* Self() const { return mBlock; }
  TalvoPlugInInterface* Interface() const { return mIface; }
  // The instance handle is this client's own address.
  TalvoComponentInstance Handle() const
  {
    return reinterpret_cast<TalvoComponentInstance>(const_cast<AUTestClient*>(this));
  }

  TalvoStatus Open()
  {
    const TalvoStatus status = mIface->Open(mBlock, Handle());
    // mOpen is set only on success, so the destructor frees a block whose Open failed instead of
    // closing it.
    mOpen = status == kTalvoNoErr;
    return status;
  }
  TalvoStatus Close()
  {
    // Both flags are set before the call, whatever it returns, so the destructor never closes or
    // frees the block again.
    mOpen = false;
    mClosed = true;
    return mIface->Close(mBlock);
  }

  TalvoStatus Initialize() { return initialize(mBlock); }
  TalvoStatus Uninitialize() { return uninitialize(mBlock); }

  TalvoStatus SetFormat(TalvoScope scope, TalvoElement bus, double rate, uint32_t channels)
  {
    // 32 bits per sample.
    const TalvoStreamFormat format{rate, channels, 32};
    return setProperty(mBlock, kTalvoProperty_StreamFormat, scope, bus, &format, sizeof(format));
  }
  // Main input, side chain (0: left alone) and output channels at one rate; the main input
  // callback is connected, the side chain's only with sideChain > 0.
  TalvoStatus Format(uint32_t mainIn, uint32_t sideChain, uint32_t out, double rate)
  {
    // Each step runs only if the ones before succeeded. The first failing status is the one
    // returned.
    TalvoStatus s = SetFormat(kTalvoScope_Input, kTalvoBus_Main, rate, mainIn);
    if (s == kTalvoNoErr && sideChain > 0)
      s = SetFormat(kTalvoScope_Input, kTalvoBus_SideChain, rate, sideChain);
    if (s == kTalvoNoErr)
      s = SetFormat(kTalvoScope_Output, 0, rate, out);
    if (s == kTalvoNoErr)
      s = Connect(kTalvoBus_Main, true);
    // With sideChain 0 this installs a null callback, so the side chain is disconnected.
    if (s == kTalvoNoErr)
      s = Connect(kTalvoBus_SideChain, sideChain > 0);
    // The count is recorded even when a step failed, because RenderBlock sizes `output` from it.
    mOutputChannels = out;
    return s;
  }
  // Open, then the host's name, the formats as Format gives them and the maximum frames: how most
  // tests start. The first status that is not kTalvoNoErr, or kTalvoNoErr.
  TalvoStatus Start(const char* hostName, uint32_t mainIn, uint32_t sideChain, uint32_t out, double rate,
                    uint32_t maxFrames)
  {
    TalvoStatus s = Open();
    if (s == kTalvoNoErr)
      s = SetHostName(hostName);
    if (s == kTalvoNoErr)
      s = Format(mainIn, sideChain, out, rate);
    if (s == kTalvoNoErr)
      s = SetU32(kTalvoProperty_MaximumFramesPerSlice, maxFrames);
    return s;
  }
  TalvoStatus Connect(TalvoElement bus, bool on)
  {
    // Pull receives this client as userData and tells the buses apart by the bus number it is
    // given. A null proc disconnects the bus.
    const TalvoRenderCallbackStruct cb{on ? &AUTestClient::Pull : nullptr, this};
    return setProperty(mBlock, kTalvoProperty_SetRenderCallback, kTalvoScope_Input, bus, &cb, sizeof(cb));
  }

  TalvoStatus SetU32(TalvoPropertyID property, uint32_t value)
  {
    return setProperty(mBlock, property, kTalvoScope_Global, 0, &value, sizeof(value));
  }
  uint32_t GetU32(TalvoPropertyID property, TalvoScope scope = kTalvoScope_Global, TalvoElement element = 0)
  {
    // If the getter writes nothing, this initial value comes back unchanged. lastStatus tells
    // whether the read worked.
    uint32_t value = 0xdeadbeef;
    uint32_t size = sizeof(value);
    lastStatus = getProperty(mBlock, property, scope, element, &value, &size);
    return value;
  }
  double GetDouble(TalvoPropertyID property, TalvoElement element = 0)
  {
    double value = -1.0;
    uint32_t size = sizeof(value);
    lastStatus = getProperty(mBlock, property, kTalvoScope_Global, element, &value, &size);
    return value;
  }
  TalvoStatus SetHostName(const char* name)
  {
    // The size includes the terminating NUL.
    return setProperty(mBlock, kTalvoProperty_HostName, kTalvoScope_Global, 0, name,
                       static_cast<uint32_t>(std::strlen(name) + 1));
  }
  // Any variable-size property, read after asking for its size.
  std::vector<uint8_t> GetBytes(TalvoPropertyID property, TalvoScope scope = kTalvoScope_Global,
                                TalvoElement element = 0)
  {
    uint32_t size = 0;
    // If asking for the size fails or gives 0, no read follows and the vector has the size left in
    // `size`. A read may report fewer bytes than were asked for, and the resize trims to that.
    lastStatus = getPropertyInfo(mBlock, property, scope, element, &size, nullptr);
    std::vector<uint8_t> bytes(size);
    if (lastStatus == kTalvoNoErr && size > 0)
    {
      lastStatus = getProperty(mBlock, property, scope, element, bytes.data(), &size);
      bytes.resize(size);
    }
    return bytes;
  }
  std::vector<uint8_t> GetState() { return GetBytes(kTalvoProperty_ClassInfo); }
  TalvoStatus SetState(const std::vector<uint8_t>& state)
  {
    // data() of an empty vector may be null, so an empty state passes a pointer to a static byte
    // with size 0.
    static const uint8_t kNothing = 0;
    return setProperty(mBlock, kTalvoProperty_ClassInfo, kTalvoScope_Global, 0,
                       state.empty() ? &kNothing : state.data(), static_cast<uint32_t>(state.size()));
  }

  TalvoStatus SetParam(TalvoParameterID id, double value)
  {
    return setParameter(mBlock, id, kTalvoScope_Global, 0, value, 0);
  }
  double GetParam(TalvoParameterID id)
  {
    double value = -1.0;
    lastStatus = getParameter(mBlock, id, kTalvoScope_Global, 0, &value);
    return value;
  }

  // The editor view: one event, and the view's pixels (0xAARRGGBB rows) with their size.
  TalvoStatus Event(uint32_t type, float x, float y, uint32_t modifiers = 0, uint32_t keysym = 0)
  {
    // The value-initialised event zeroes every field not set below.
    TalvoViewEvent e{};
    e.type = type;
    e.modifiers = modifiers;
    e.x = x;
    e.y = y;
    e.keysym = keysym;
    return viewEvent(mBlock, &e);
  }
  // A left click as the pointer makes it: over, down, up.
  TalvoStatus Click(float x, float y, uint32_t modifiers = 0)
  {
    // The move comes first so the pointer is over the spot. Down and up add the left-button
    // modifier. Each step runs only if the one before succeeded.
    TalvoStatus s = Event(kTalvoViewEvent_MouseMove, x, y, modifiers);
    if (s == kTalvoNoErr)
      s = Event(kTalvoViewEvent_MouseDown, x, y, modifiers | kTalvoViewModifier_Left);
    if (s == kTalvoNoErr)
      s = Event(kTalvoViewEvent_MouseUp, x, y, modifiers | kTalvoViewModifier_Left);
    return s;
  }
  std::vector<uint32_t> Pixels(uint32_t& w, uint32_t& h)
  {
    std::vector<uint32_t> pixels;
    // A first call with no buffer and a count of 0 learns w and h. The second fills w*h pixels.
    lastStatus = readViewPixels(mBlock, nullptr, 0, &w, &h);
    if (lastStatus != kTalvoNoErr)
      return pixels;
    pixels.assign(static_cast<size_t>(w) * h, 0u);
    lastStatus = readViewPixels(mBlock, pixels.data(), static_cast<uint32_t>(pixels.size()), &w, &h);
    return pixels;
  }

  // One block of nFrames: the input callbacks deliver input[bus][channel] from the block's start
  // frame (silence past their end); the output lands in output[channel], nFrames long.
  TalvoStatus RenderBlock(uint32_t nFrames)
  {
    // Output starts filled with -7.0f, so samples the render leaves unwritten show up. Each output
    // channel gets its own buffer of one channel, nFrames * 4 bytes (float samples).
    output.assign(mOutputChannels, std::vector<float>(nFrames, -7.0f));
    TalvoBufferList list{};
    list.numberBuffers = mOutputChannels;
    for (uint32_t c = 0; c < mOutputChannels; ++c)
      list.buffers[c] = TalvoBuffer{1, nFrames * 4u, output[c].data()};
    TalvoRenderActionFlags flags = 0;
    // The stamp's sample time is mFrame. mFrame advances only after a successful render, so after
    // a failed block the next block is served the same input frames again.
    const TalvoTimeStamp stamp{static_cast<double>(mFrame), 0, 0};
    const TalvoStatus status = render(mBlock, &flags, &stamp, 0, nFrames, &list);
    if (status == kTalvoNoErr)
      mFrame += nFrames;
    return status;
  }

  TalvoInitializeProc initialize = nullptr;
  TalvoUninitializeProc uninitialize = nullptr;
  TalvoGetPropertyInfoProc getPropertyInfo = nullptr;
  TalvoGetPropertyProc getProperty = nullptr;
  TalvoSetPropertyProc setProperty = nullptr;
  TalvoGetParameterProc getParameter = nullptr;
  TalvoSetParameterProc setParameter = nullptr;
  TalvoResetProc reset = nullptr;
  TalvoAddPropertyListenerProc addPropertyListener = nullptr;
  TalvoRemovePropertyListenerProc removePropertyListener = nullptr;
  TalvoRemovePropertyListenerWithUserDataProc removePropertyListenerWithUserData = nullptr;
  TalvoRenderProc render = nullptr;
  TalvoAddRenderNotifyProc addRenderNotify = nullptr;
  TalvoRemoveRenderNotifyProc removeRenderNotify = nullptr;
  TalvoScheduleParametersProc scheduleParameters = nullptr;
  TalvoIdleProc idle = nullptr;
  TalvoOpenViewProc openView = nullptr;
  TalvoCloseViewProc closeView = nullptr;
  TalvoGetViewSizeProc getViewSize = nullptr;
  TalvoViewEventProc viewEvent = nullptr;
  TalvoReadViewPixelsProc readViewPixels = nullptr;
  TalvoFindViewMenuItemProc findViewMenuItem = nullptr;

  // Indexed by the bus number Pull receives, 0 or 1. Each inner vector is one channel of that bus.
  std::vector<std::vector<float>> input[2];
  std::vector<std::vector<float>> output;
  // Set by the getters that return a value rather than a status.
  TalvoStatus lastStatus = kTalvoNoErr;
  // Counts Pull calls per bus, so tests can see whether a bus was read.
  int pulls[2] = {0, 0};

private:
  template <typename Proc> Proc Find(int selector) const
  {
    return reinterpret_cast<Proc>(mIface->Lookup(selector));
  }

  static TalvoStatus Pull(void* userData, TalvoRenderActionFlags*, const TalvoTimeStamp* stamp, uint32_t bus,
                          uint32_t nFrames, TalvoBufferList* ioData)
  {
    AUTestClient& self = *static_cast<AUTestClient*>(userData);
    // The stamp's sample time is the start index into `input`. For example, a 512-frame block
    // starting at frame 512 with 600 input frames copies frames 512..599 and fills the rest with
    // 0.
    const size_t start = static_cast<size_t>(stamp->sampleTime);
    ++self.pulls[bus];
    for (uint32_t c = 0; c < ioData->numberBuffers; ++c)
    {
      // Channels beyond those given in input[bus] receive silence.
      const std::vector<float>* from = c < self.input[bus].size() ? &self.input[bus][c] : nullptr;
      for (uint32_t i = 0; i < nFrames; ++i)
        ioData->buffers[c].data[i] = from && start + i < from->size() ? (*from)[start + i] : 0.0f;
    }
    return kTalvoNoErr;
  }

  void* mBlock;
  TalvoPlugInInterface* mIface;
  bool mOpen = false;
  bool mClosed = false;
  // Two output channels until Format sets another count.
  uint32_t mOutputChannels = 2;
  // Frames rendered so far by successful blocks.
  long mFrame = 0;
};
