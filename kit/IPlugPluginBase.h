#pragma once

#include "kit/IPlugConfig.h"
#include "kit/IPlugEditorDelegate.h"
#include "kit/IPlugStructs.h"
#include "kit/WDLString.h"

#include <atomic>
#include <string>

namespace iplug
{
// The plug-in's identity and configuration, the host it runs in, its preset slots and the default
// state serialisation.
class IPluginBase : public IGEditorDelegate
{
public:
  // [host-thread: open] and [host-thread: close], with the instance.
  IPluginBase(const IPlugConfig& config, EAPI api);
  ~IPluginBase() override;

  // [any-thread] Identity from the configuration, byte for byte.
  const char* GetPluginName() const { return mPluginName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  // [any-thread] The packed version (major << 16 | minor << 8 | patch), or its decimal form
  // (2.7.7 -> 20707).
  int GetPluginVersion(bool decimal) const;
  void GetPluginVersionParts(int& major, int& minor, int& patch) const;
  // [any-thread] "v<major>.<minor>.<patch>".
  void GetPluginVersionStr(WDL_String& str) const;
  bool DoesStateChunks() const { return mStateChunks; }
  int GetPluginType() const { return mPlugType; }

  // [any-thread] Editor size and limits from the configuration.
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }
  bool GetHostResizeEnabled() const { return mHostResize; }

  // [any-thread] Whether the plug-in offers the host an editor. Main thread, during construction:
  // the plug-in may switch it off after the base is built.
  bool HasUI() const { return mHasUI; }
  void SetHasUI(bool hasUI) { mHasUI = hasUI; }

  // [any-thread]
  EAPI GetAPI() const { return mAPI; }
  const char* GetAPIString() const;
  const char* GetArchStr() const;

  // [any-thread] (one atomic load): kHostUninit until the kit has identified the host.
  EHost GetHost() const { return static_cast<EHost>(mHost.load(std::memory_order_relaxed)); }
  int GetHostVersion() const { return mHostVersion.load(std::memory_order_relaxed); }
  // [any-thread] One atomic store; host side: identifies the host from its name, as the wrapper
  // does at host initialisation.
  void SetHost(const char* hostName, int version);
  // [any-thread] The identifier whose search word the lower-cased name contains (0 for none, and
  // for a null name).
  static EHost LookUpHost(const char* hostName);

  // [host-thread: state] The default writes every parameter value as a double, in
  // index order; returns false when nothing could be written.
  virtual bool SerializeState(IStateChunk& chunk) const;
  // Reads what SerializeState wrote from startPos on; returns the position after it, or -1 when
  // the chunk ends early (the parameters read before that keep their new values).
  virtual int UnserializeState(const IStateChunk& chunk, int startPos);

  // [main-thread] Or the thread of construction or of a state call (never two at a time). The kit's
  // preset slots: nPresets of them at construction, each "empty" and not initialised; the current
  // one is slot 0 until a restore picks another.
  int NPresets() const { return mPresets.GetSize(); }
  IPreset* GetPreset(int idx) const { return mPresets.Get(idx); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  // The slot's name, or "" when there is no such slot.
  const char* GetPresetName(int idx) const;
  // Empties the current slot's chunk and serialises the state into it; a non-empty name renames
  // the slot (at most kMaxPresetNameLen characters). Nothing happens without a current slot.
  void ModifyCurrentPreset(const char* name = nullptr);
  // Unserialises slot idx from position 0 and makes it current. A result below 1 (nothing read,
  // or a chunk that ends early) is a failure: false, and the current slot stays as it was.
  bool RestorePreset(int idx);
  // Drops every slot that is not initialised; the current slot becomes 0.
  void PruneUninitializedPresets();

protected:
  bool SerializeParams(IStateChunk& chunk) const;
  int UnserializeParams(const IStateChunk& chunk, int startPos);

private:
  std::string mPluginName;
  std::string mProductName;
  std::string mMfrName;
  std::string mBundleID;
  int mVersion;
  int mUniqueID;
  int mMfrID;
  bool mStateChunks;
  int mPlugType;
  bool mHasUI;
  int mEditorWidth;
  int mEditorHeight;
  int mMinWidth;
  int mMaxWidth;
  int mMinHeight;
  int mMaxHeight;
  bool mHostResize;
  EAPI mAPI;
  std::atomic<int> mHost{kHostUninit};
  std::atomic<int> mHostVersion{0};
  WDL_PtrList<IPreset> mPresets;
  int mCurrentPresetIdx = 0;
};
} // namespace iplug
