// The plug-in class made and destroyed: its configuration and instance information, the
// constructor and the destructor, and the kit's bus names.

#include "core/TALVO.h"

#include <new>

using namespace iplug;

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
  c.bundleID = kTALVOBundleID;
  return c;
}

IPlugInstanceInfo MakeTALVOInstanceInfo()
{
  IPlugInstanceInfo info;
  info.mCocoaViewFactoryClassName.Set("TALVO_View");
  return info;
}

TALVO::TALVO(const IPlugInstanceInfo& info, const TALVOEditorPieces& editor)
    : IPlugAU(info, MakeTALVOConfig()), mEditorPieces(editor)
{
  // The kit base, the mixins (no plug-in, empty folders, latency 0) and the members hold their
  // initial values here. A throw below (memory exhausted) skips the destructor, so what the lists
  // own is released on the way out; bases and members unwind by themselves.
  try
  {
    mPlug = this;
    CreateDataFolders();
    mOwnPresetHandling = true;
    if (GetIniInt("HasUI", 1) == 0)
      SetHasUI(false);

    mSampleRateCache = SampleRate();
    mBlockSizeCache = BlockSize();
    mAboutRequested = false;
    mUpdateCheckRequested = false;

    // The parameter defaults are taken from these copies, so they are set before the table.
    SetDSPDefaults();

    InitParameters();
    InitPresets();
    InitDSP();

    // The copies keep their defaults: the kit's first reset call brings them in line with what
    // the file set. Only the editor's scale is taken now, so the first editor opens at it.
    LoadDefaultPreset(this, WDL_String(mAUFolder.Get()));
    mGUIScale = GetParam(kGUIScale)->Value();

    InitPlugControls();
  }
  catch (...)
  {
    FreeOwnedLists();
    throw;
  }
}

// The mutex, then the folder strings (AU folder first) and last the kit base go after this body,
// as members and bases unwind.
TALVO::~TALVO()
{
  FreeOwnedLists();
}

void TALVO::FreeOwnedLists()
{
  for (int i = 0; i < mExtraParams.GetSize(); ++i)
    delete mExtraParams.Get(i);
  FreePresetLists();
  mExtraParams.Empty();
}

void TALVO::BusName(EBusDirection direction, int busIdx, int nBuses, WDL_String& out) const
{
  IPlugAU::BusName(direction, busIdx, nBuses, out);
}
