#pragma once

#include "kit/AUBusLayout.h"
#include "kit/AUInterface.h"
#include "kit/AURenderBuffers.h"
#include "kit/IHostCallbacks.h"
#include "kit/SharedRecord.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace iplug
{
class IPlugAU;

// The Audio Unit side of one instance: what the host set through properties (bus formats, host
// name, input callbacks), its property listeners and render notifications, the parameter events
// scheduled for the next block and the buffers render converts through.
//
// The request handlers below are what the plug-in interface's lookup hands out (through
// IPlugAUMethods) and what the component entry dispatches to. Each checks what it is given and
// answers a status; when it refuses, nothing has changed. They never throw.
//
// The requests live in three files: set-up, parameters and the listeners (IPlugAUWrapper.cpp), the
// properties, one table of them (IPlugAUProperties.cpp), and render with its scheduled events
// (IPlugAURender.cpp).
//
// Threads: the contract of kit/AUInterface.h, which the tags below repeat. What render reads of
// the host's settings (input connections, listeners, render notifications, scheduled events) is
// held in fixed storage that it reads without a lock, so render allocates nothing and takes no
// lock but the plug-in's engine lock.
class IPlugAUWrapper : public IHostCallbacks
{
public:
  // [host-thread: open] and [host-thread: close], with the instance.
  explicit IPlugAUWrapper(IPlugAU& plug);
  ~IPlugAUWrapper() override;

  IPlugAUWrapper(const IPlugAUWrapper&) = delete;
  IPlugAUWrapper& operator=(const IPlugAUWrapper&) = delete;

  // [host-thread: open] Keeps the host's handle of the instance (the instance argument of every
  // listener call) and makes this wrapper the receiver of the instance's host notifications.
  void SetComponentInstance(TalvoComponentInstance instance);
  // [any-thread]
  TalvoComponentInstance GetComponentInstance() const { return mInstance; }
  bool IsInitialized() const { return mInitialized.load(std::memory_order_acquire); }

  // The requests, one per selector.
  // [main-thread] Checks the formats against the configurations, sizes the render buffers for the
  // maximum frames, identifies the host from the host-name property and runs
  // OnParamReset(kSourceReset). Initialising an initialised instance does nothing.
  TalvoStatus Initialize();
  // [main-thread] Render is refused afterwards; scheduled events are dropped.
  TalvoStatus Uninitialize();
  // [main-thread] (the state, format and bypass properties reset or restore the plug-in), beside a
  // render as kit/AUInterface.h allows.
  TalvoStatus GetPropertyInfo(TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                              uint32_t* outDataSize, uint8_t* outWritable);
  TalvoStatus GetProperty(TalvoPropertyID property, TalvoScope scope, TalvoElement element, void* outData,
                          uint32_t* ioDataSize);
  TalvoStatus SetProperty(TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                          const void* inData, uint32_t inDataSize);
  // [any-thread] One atomic load; a set stores the value and runs OnParamChange(kSourceHost).
  TalvoStatus GetParameter(TalvoParameterID parameter, TalvoScope scope, TalvoElement element,
                           double* outValue);
  TalvoStatus SetParameter(TalvoParameterID parameter, TalvoScope scope, TalvoElement element, double value,
                           uint32_t bufferOffsetInFrames);
  // [main-thread] OnReset.
  TalvoStatus Reset(TalvoScope scope, TalvoElement element);
  // [main-thread] (changes of the lists are serialised by a lock that render never takes): at most
  // kMaxPropertyListeners registrations, kTalvoErr_ListFull beyond.
  TalvoStatus AddPropertyListener(TalvoPropertyID property, TalvoPropertyListener proc, void* userData);
  // matchUserData false removes every registration of proc for the property.
  TalvoStatus RemovePropertyListener(TalvoPropertyID property, TalvoPropertyListener proc, void* userData,
                                     bool matchUserData);
  // [audio-thread] Pulls the inputs, runs ProcessBlock in pieces cut at the scheduled events (or
  // copies the main input while the host bypasses) and converts back into ioData.
  TalvoStatus Render(TalvoRenderActionFlags* ioActionFlags, const TalvoTimeStamp* inTimeStamp,
                     uint32_t inOutputBusNumber, uint32_t inNumberFrames, TalvoBufferList* ioData);
  // [main-thread] As the listeners: at most kMaxRenderNotifies, kTalvoErr_ListFull beyond.
  TalvoStatus AddRenderNotify(TalvoRenderCallback proc, void* userData);
  TalvoStatus RemoveRenderNotify(TalvoRenderCallback proc, void* userData);
  // [audio-thread] Before the render they belong to: all events are checked before any is queued,
  // and a call that would hold more than kMaxScheduledEvents for the next block queues none
  // (kTalvoErr_ListFull). From another thread the queue is never damaged; the values may be.
  TalvoStatus ScheduleParameters(const TalvoParameterEvent* events, uint32_t numEvents);

  // The instance's notifications, turned into property-listener calls: a parameter the plug-in
  // changed (ParameterValue, element = parameter), the latency (Latency), a new preset or state
  // (ClassInfo). [any-thread]
  void OnParameterChanged(int paramIdx, double normalizedValue) override;
  void OnLatencyChanged(int samples) override;
  void OnPresetChanged() override;

  // How a state the host hands back is restored: true when it was applied. Without one the
  // instance's IPlugAU::SetState decides. A plug-in whose state reader can step over a state it
  // refused (and so report success for it) installs one that tells the host the truth.
  // [host-thread: open] Before the first request.
  using StateRestorer = bool (*)(IPlugAU& plug, const uint8_t* data, int size);
  void SetStateRestorer(StateRestorer restorer) { mStateRestorer = restorer; }

  // [main-thread] The channel count of a bus as the host's stream format set it.
  int BusChannels(TalvoScope scope, TalvoElement bus) const;

  // The largest maximum-frames value the kit accepts.
  static constexpr uint32_t kMaxFramesLimit = 1u << 20;
  // The sample rates a stream format may have; others are refused with the format status.
  static constexpr double kMinSampleRate = 1000.0;
  static constexpr double kMaxSampleRate = 1536000.0;
  // The fixed room of the lists render reads.
  static constexpr int kMaxPropertyListeners = 64;
  static constexpr int kMaxRenderNotifies = 16;
  static constexpr uint32_t kMaxScheduledEvents = 512;

private:
  // A property listener: property, procedure, user data; a free entry has a null procedure.
  using ListenerEntry = ISharedRecord<3>;
  // A render notification: procedure, user data; a free entry has a null procedure.
  using RenderNotifyEntry = ISharedRecord<2>;
  // An input connection: procedure, user data, read whole by render, old or new.
  using InputConnection = IDoubleBufferedRecord<2>;

  // One property of the table (IPlugAUProperties.cpp).
  struct PropertyRow;
  // What a property is at a scope and element: its size now, whether the host may write it.
  struct PropertyShape
  {
    TalvoStatus status;
    uint32_t size;
    bool writable;
    bool fixedSize;
  };
  static const PropertyRow* FindProperty(TalvoPropertyID property);
  PropertyShape Describe(const PropertyRow* row, TalvoScope scope, TalvoElement element) const;

  void NotifyProperty(TalvoPropertyID property, TalvoScope scope, TalvoElement element);
  void CallRenderNotifies(TalvoRenderActionFlags flags, const TalvoTimeStamp* timeStamp, uint32_t nFrames,
                          TalvoBufferList* ioData);
  TalvoRenderCallbackStruct InputCallback(size_t bus) const;
  TalvoStatus PullInput(int bus, const TalvoRenderCallbackStruct& callback, const TalvoTimeStamp* timeStamp,
                        uint32_t nFrames);
  void RunSegment(int start, int nFrames, int nMainChannels);
  void ApplyEvent(const TalvoParameterEvent& event);
  void ResetPlug();

  IPlugAU& mPlug;
  TalvoComponentInstance mInstance = nullptr;
  StateRestorer mStateRestorer = nullptr;
  std::atomic<bool> mInitialized{false};

  // The buses as the host formatted them.
  IAUBusLayout mBuses;
  std::string mHostName;
  // One connection per input bus.
  std::unique_ptr<InputConnection[]> mInputCallbacks;

  // Serialises the changes of the two lists; the readers (notifications on any thread, render)
  // never take it.
  std::mutex mListMutex;
  ListenerEntry mListeners[kMaxPropertyListeners];
  RenderNotifyEntry mRenderNotifies[kMaxRenderNotifies];

  // The first mNPendingEvents are queued for the next render, sorted by frame offset (equal
  // offsets keep their scheduling order).
  std::array<TalvoParameterEvent, kMaxScheduledEvents> mPendingEvents{};
  std::atomic<uint32_t> mNPendingEvents{0};

  IAURenderBuffers mRender;
};

// The handlers the plug-in interface's lookup returns. self is the factory's block; the instance
// (an IPlugAU at the start of the object) sits kTalvoInstanceStorageOffset bytes into it. A null
// self gives kTalvoErr_NullPointer; anything thrown inside gives kTalvoErr_Internal. Threads as the
// matching IPlugAUWrapper request.
struct IPlugAUMethods
{
  // [main-thread]
  static TalvoStatus Initialize(void* self);
  static TalvoStatus Uninitialize(void* self);
  static TalvoStatus GetPropertyInfo(void* self, TalvoPropertyID property, TalvoScope scope,
                                     TalvoElement element, uint32_t* outDataSize, uint8_t* outWritable);
  static TalvoStatus GetProperty(void* self, TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                                 void* outData, uint32_t* ioDataSize);
  static TalvoStatus SetProperty(void* self, TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                                 const void* inData, uint32_t inDataSize);
  // [any-thread]
  static TalvoStatus GetParameter(void* self, TalvoParameterID parameter, TalvoScope scope,
                                  TalvoElement element, double* outValue);
  static TalvoStatus SetParameter(void* self, TalvoParameterID parameter, TalvoScope scope,
                                  TalvoElement element, double value, uint32_t bufferOffsetInFrames);
  // [main-thread]
  static TalvoStatus Reset(void* self, TalvoScope scope, TalvoElement element);
  static TalvoStatus AddPropertyListener(void* self, TalvoPropertyID property, TalvoPropertyListener proc,
                                         void* userData);
  static TalvoStatus RemovePropertyListener(void* self, TalvoPropertyID property, TalvoPropertyListener proc);
  static TalvoStatus RemovePropertyListenerWithUserData(void* self, TalvoPropertyID property,
                                                        TalvoPropertyListener proc, void* userData);
  // [audio-thread]
  static TalvoStatus Render(void* self, TalvoRenderActionFlags* ioActionFlags,
                            const TalvoTimeStamp* inTimeStamp, uint32_t inOutputBusNumber,
                            uint32_t inNumberFrames, TalvoBufferList* ioData);
  // [main-thread]
  static TalvoStatus AddRenderNotify(void* self, TalvoRenderCallback proc, void* userData);
  static TalvoStatus RemoveRenderNotify(void* self, TalvoRenderCallback proc, void* userData);
  // [audio-thread]
  static TalvoStatus ScheduleParameters(void* self, const TalvoParameterEvent* events, uint32_t numEvents);
};
} // namespace iplug
