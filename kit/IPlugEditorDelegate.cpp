#include "kit/IPlugEditorDelegate.h"

#include "kit/IGraphics.h"

namespace iplug
{
IEditorDelegate::IEditorDelegate(int nParams)
{
  try
  {
    for (int i = 0; i < nParams; ++i)
    {
      IParam* param = new IParam();
      if (!mParams.Add(param))
      {
        delete param;
        throw std::bad_alloc();
      }
    }
  }
  catch (...)
  {
    mParams.Empty(true);
    throw;
  }
}

IEditorDelegate::~IEditorDelegate()
{
  mParams.Empty(true);
}

void IEditorDelegate::OnParamChange(int paramIdx, EParamChangeSource, int)
{
  OnParamChange(paramIdx);
}

void IEditorDelegate::OnParamChange(int) {}

void IEditorDelegate::OnParamReset(EParamChangeSource source)
{
  for (int i = 0; i < NParams(); ++i)
    OnParamChange(i, source, -1);
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue, bool callOnParamChange)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  param->SetNormalized(normalizedValue);
  if (callOnParamChange)
    OnParamChange(paramIdx, kSourceUI, -1);
}

IGEditorDelegate::IGEditorDelegate(int nParams)
    : IEditorDelegate(nParams), mMainThread(std::this_thread::get_id()),
      mDeferredValues(new std::atomic<bool>[static_cast<size_t>(nParams > 0 ? nParams : 0)])
{
  for (int i = 0; i < NParams(); ++i)
    mDeferredValues[static_cast<size_t>(i)].store(false, std::memory_order_relaxed);
}

IGEditorDelegate::~IGEditorDelegate()
{
  // The plug-in's own part is gone by now, so OnUIClose is not called; the context just goes.
  delete mGraphics.exchange(nullptr);
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  if (!IsMainThread())
  {
    // Pairs with the fence in OpenEditor: either this call sees the new editor and marks the
    // parameter, or the opening editor sees the value stored before this call.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (GetUI())
      // The value itself is not kept: the timer shows the parameter's value as it is then.
      mDeferredValues[static_cast<size_t>(paramIdx)].store(true, std::memory_order_release);
    return;
  }
  IGraphics* ui = GetUI();
  if (!ui)
    return;
  const double normalizedValue = normalized ? value : param->ToNormalizedForm(value);
  ui->ForControlWithParam(paramIdx, [normalizedValue](IControl* control, int valIdx)
                          { control->SetValueFromDelegate(normalizedValue, valIdx); });
}

IGraphics* IGEditorDelegate::CreateGraphics()
{
  return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr;
}

void IGEditorDelegate::LayoutUI(IGraphics* graphics)
{
  if (mLayoutFunc)
    mLayoutFunc(graphics);
}

IGraphics* IGEditorDelegate::OpenEditor(uintptr_t parentWindow)
{
  if (IGraphics* open = GetUI())
    return open;
  std::unique_ptr<IGraphics> graphics(CreateGraphics());
  if (!graphics)
    return nullptr;
  // Published before the layout, whose steps test for an editor. Pairs with the fence in
  // SendParameterValueFromDelegate: either a call on another thread sees the new editor and marks
  // the parameter, or this opening sees the value stored before that call.
  mGraphics.store(graphics.get(), std::memory_order_release);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  try
  {
    LayoutUI(graphics.get());
  }
  catch (...)
  {
    // A host's view request cannot take an exception: the half-built editor goes.
    mGraphics.store(nullptr, std::memory_order_release);
    return nullptr;
  }
  // The tooltips need no registration: the context reads each control's tooltip when it shows it.
  OnUIOpen();
  IGraphics* ui = graphics.release();
  ui->OpenWindow(parentWindow);
  return ui;
}

void IGEditorDelegate::CloseEditor()
{
  IGraphics* ui = GetUI();
  if (!ui)
    return;
  OnUIClose();
  ui->CloseWindow();
  delete mGraphics.exchange(nullptr, std::memory_order_acq_rel);
}

void IGEditorDelegate::SendDeferredParameterValues()
{
  const bool open = GetUI() != nullptr;
  for (int i = 0; i < NParams(); ++i)
  {
    if (!mDeferredValues[static_cast<size_t>(i)].exchange(false, std::memory_order_acquire) || !open)
      continue;
    const IParam* param = GetParam(i);
    SendParameterValueFromDelegate(i, param->ToNormalizedForm(param->Value()), true);
  }
}
} // namespace iplug
