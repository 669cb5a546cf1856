#include "kit/IPlugEditorDelegate.h"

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
} // namespace iplug
