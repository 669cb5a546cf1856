#pragma once

#include "kit/IPlugConstants.h"
#include "kit/IPlugParameter.h"
#include "kit/WDLPtrList.h"

namespace iplug
{
class IGraphics;

// The side of a plug-in that an editor talks to: the parameter list, parameter-change calls and
// the editor hooks. Owns its parameters.
class IEditorDelegate
{
public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();

  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // Any thread (the list never changes shape after construction). Null for an index outside
  // 0..NParams()-1.
  IParam* GetParam(int paramIdx) const { return mParams.Get(paramIdx); }
  int NParams() const { return mParams.GetSize(); }

  // The thread of the change: a parameter changed, or a command tag was sent. The default passes
  // the index on to the one-argument form, which does nothing.
  virtual void OnParamChange(int paramIdx, EParamChangeSource source, int sampleOffset = -1);
  virtual void OnParamChange(int paramIdx);

  // Main thread: the editor opened or is about to close. The defaults do nothing.
  virtual void OnUIOpen() {}
  virtual void OnUIClose() {}

  // Thread of the host's state call, after a state was restored. The default has nothing to do:
  // the values are set and the plug-in has had its OnParamChange calls.
  virtual void OnRestoreState() {}

  // Thread of the initialisation or restore: OnParamChange for every parameter, in index order.
  void OnParamReset(EParamChangeSource source);

private:
  WDL_PtrList<IParam> mParams;
};

// The editor delegate of the graphics toolkit: makes and owns the editor context. No editor
// exists in this kit yet, so GetUI is always null.
class IGEditorDelegate : public IEditorDelegate
{
public:
  using IEditorDelegate::IEditorDelegate;

  // Main thread: the open editor context, or null when there is none.
  IGraphics* GetUI() const { return nullptr; }
};
} // namespace iplug
