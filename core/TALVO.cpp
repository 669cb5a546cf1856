#include "core/TALVO.h"

#include <new>

IPlugConfig MakeTALVOConfig()
{
  IPlugConfig c;
  c.nParams = kNumParams;
  c.nPresets = 1;
  c.channelIOStr = "1-1 1.1-1 1.2-1 2-2 2.1-2 2.2-2";
  c.pluginName = "TALVO";
  c.productName = "TALVO";
  c.mfrName = "Quillmarsh";
  c.vendorVersion = (2 << 16) | (7 << 8) | 7;
  c.uniqueID = MakeFourCC("QM13");
  c.mfrID = MakeFourCC("QMSH");
  c.latency = 0;
  c.plugDoesMidiIn = false;
  c.plugDoesMidiOut = false;
  c.plugDoesMPE = false;
  c.plugDoesChunks = true;
  c.plugType = 0;
  c.plugHasUI = true;
  c.plugWidth = kEditorWidth;
  c.plugHeight = kEditorHeight;
  c.plugMinWidth = 274;
  c.plugMaxWidth = 1096;
  c.plugMinHeight = 260;
  c.plugMaxHeight = 1040;
  c.plugHostResize = false;
  c.bundleID = "com.Quillmarsh.audiounit.TALVO";
  return c;
}

IPlugInstanceInfo MakeTALVOInstanceInfo()
{
  IPlugInstanceInfo info;
  info.mCocoaViewFactoryClassName.Set("TALVO_View");
  return info;
}

TALVO::TALVO(const IPlugInstanceInfo& info) : IPlugAU(info, MakeTALVOConfig())
{
  // The members hold their initial values here. A throw below (memory exhausted) skips the
  // destructor, so what the lists own is released on the way out.
  try
  {
    mOwnPresetHandling = true;

    mSampleRateCache = SampleRate();
    mBlockSizeCache = BlockSize();
    mAboutRequested = false;
    mUpdateCheckRequested = false;

    // The parameter defaults are taken from these copies, so they are set before the table.
    SetDSPDefaults();

    InitParameters();
    InitDSP();
  }
  catch (...)
  {
    FreeOwnedLists();
    throw;
  }
}

TALVO::~TALVO()
{
  FreeOwnedLists();
}

void TALVO::FreeOwnedLists()
{
  for (int i = 0; i < mExtraParams.GetSize(); ++i)
    delete mExtraParams.Get(i);
  mFactoryPresets.Empty(true);
  mFolderPresets.Empty(true);
  mExtraParams.Empty();
}

void TALVO::BusName(EBusDirection direction, int busIdx, int nBuses, WDL_String& out) const
{
  IPlugAU::BusName(direction, busIdx, nBuses, out);
}
