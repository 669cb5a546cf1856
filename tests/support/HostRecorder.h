#pragma once

#include "core/TALVO.h"
#include "tests/support/TestDataHome.h"

#include <functional>
#include <mutex>
#include <vector>

// The host's side of an instance: records every notification the plug-in sends (parameter
// changes with their normalised values, latency reports, preset changes), from any thread.
//
//   HostRecorder host(*rig.plug);       // installs itself, removes itself when it goes
//   ... host.Params() / host.Latencies() / host.NPresetChanges()
class HostRecorder : public iplug::IHostCallbacks
{
public:
  struct ParamChange
  {
    int idx;
    double normalized;
  };

  explicit HostRecorder(iplug::IPlugAPIBase& plug) : mPlug(plug) { mPlug.SetHostCallbacks(this); }
  ~HostRecorder() override { mPlug.SetHostCallbacks(nullptr); }

  void OnParameterChanged(int paramIdx, double normalizedValue) override
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mParams.push_back({paramIdx, normalizedValue});
  }
  void OnLatencyChanged(int samples) override
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mLatencies.push_back(samples);
  }
  void OnPresetChanged() override
  {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mPresetChanges;
  }

  std::vector<ParamChange> Params() const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mParams;
  }
  // The indices of the parameter notifications, in order.
  std::vector<int> ParamIndices() const
  {
    std::vector<int> indices;
    for (const ParamChange& change : Params())
      indices.push_back(change.idx);
    return indices;
  }
  std::vector<int> Latencies() const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLatencies;
  }
  int NPresetChanges() const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPresetChanges;
  }
  void Clear()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mParams.clear();
    mLatencies.clear();
    mPresetChanges = 0;
  }

private:
  iplug::IPlugAPIBase& mPlug;
  mutable std::mutex mMutex;
  std::vector<ParamChange> mParams;
  std::vector<int> mLatencies;
  int mPresetChanges = 0;
};

// A TALVO that counts the handler calls it gets (and passes each on), so a test can see that the
// plug-in did not call its own handler again. Created with the editor's pieces a test gives
// (MakeEditorPieces, where the test links the editor), or without them.
class CountingTALVO : public TALVO
{
public:
  explicit CountingTALVO(const TALVOEditorPieces& editor = TALVOEditorPieces())
      : TALVO(MakeTALVOInstanceInfo(), editor)
  {
  }

  void OnParamChange(int paramIdx, iplug::EParamChangeSource source, int sampleOffset) override
  {
    mCalls.push_back(paramIdx);
    if (mOnCall)
      mOnCall(paramIdx);
    TALVO::OnParamChange(paramIdx, source, sampleOffset);
  }
  using TALVO::OnParamChange;

  std::vector<int> mCalls;
  // Runs at each call, before the handler (a test looks at the editor from inside the change).
  std::function<void(int)> mOnCall;
};
