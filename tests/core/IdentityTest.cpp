// The plug-in's identity as its configuration gives it, its buses' names, and calls through the
// kit's processor base reaching the plug-in's own overrides.

#include "tests/support/TalvoRig.h"

#include <gtest/gtest.h>

using namespace iplug;

using talvo_test::TalvoRig;

// The identity, the editor size limits, the preset count and the I/O counts are checked against
// fixed values, so any change to the configuration must be matched here.
TEST(Identity, ConfigurationIsTheProductsIdentity)
{
  TalvoRig rig;
  const TALVO& plug = *rig.plug;
  EXPECT_STREQ(plug.GetPluginName(), "TALVO");
  EXPECT_STREQ(plug.GetProductName(), "TALVO");
  EXPECT_STREQ(plug.GetMfrName(), "Quillmarsh");
  EXPECT_STREQ(plug.GetBundleID(), "com.Quillmarsh.audiounit.TALVO");
  WDL_String version;
  plug.GetPluginVersionStr(version);
  EXPECT_STREQ(version.Get(), "v2.7.7");
  EXPECT_EQ(plug.GetPluginVersion(false), 0x020707);
  EXPECT_EQ(plug.GetUniqueID(), 0x514D3133); // 'QM13'
  EXPECT_EQ(plug.GetMfrID(), 0x514D5348);    // 'QMSH'
  EXPECT_EQ(plug.GetAPI(), kAPIAU);
  EXPECT_STREQ(plug.GetAPIString(), "AU");
  EXPECT_STREQ(plug.GetArchStr(), "x64");
  EXPECT_TRUE(plug.DoesStateChunks());
  EXPECT_EQ(plug.GetPluginType(), 0);
  EXPECT_TRUE(plug.HasUI());
  EXPECT_EQ(plug.GetEditorWidth(), 548);
  EXPECT_EQ(plug.GetEditorHeight(), 520);
  EXPECT_EQ(plug.GetMinWidth(), 274);
  EXPECT_EQ(plug.GetMaxWidth(), 1096);
  EXPECT_EQ(plug.GetMinHeight(), 260);
  EXPECT_EQ(plug.GetMaxHeight(), 1040);
  EXPECT_FALSE(plug.GetHostResizeEnabled());
  EXPECT_STREQ(plug.GetViewFactoryClassName(), "TALVO_View");
  EXPECT_EQ(plug.NPresets(), 1);
  EXPECT_EQ(plug.NIOConfigs(), 6);
  // A freshly made instance, one the rig has not set up for processing, supplies the channel
  // counts, the latency and the host.
  TALVO fresh(MakeTALVOInstanceInfo());
  EXPECT_EQ(fresh.MaxNChannels(kInput), 4);
  EXPECT_EQ(fresh.MaxNChannels(kOutput), 2);
  EXPECT_EQ(fresh.ReportedLatency(), 0);
  EXPECT_EQ(fresh.GetHost(), kHostUninit);
}

TEST(Identity, BusNamesAreTheKits)
{
  TALVO plug(MakeTALVOInstanceInfo());
  // A bare kit AU object built from the same instance info and config supplies the reference names
  // that the plug-in's names must equal.
  IPlugAU kit(MakeTALVOInstanceInfo(), MakeTALVOConfig());
  // The same call made through the processor base must give the same name as the direct call.
  const IPlugProcessor& viaBase = plug;
  for (EBusDirection dir : {kInput, kOutput})
    for (int nBuses = 1; nBuses <= 2; ++nBuses)
      for (int bus = -1; bus <= 2; ++bus)
      {
        WDL_String expected, got, gotViaBase;
        kit.BusName(dir, bus, nBuses, expected);
        plug.BusName(dir, bus, nBuses, got);
        viaBase.BusName(dir, bus, nBuses, gotViaBase);
        EXPECT_STREQ(got.Get(), expected.Get());
        EXPECT_STREQ(gotViaBase.Get(), expected.Get());
      }
}

TEST(Identity, CallsThroughTheProcessorBaseReachThePlugIn)
{
  TalvoRig rig;
  // The kit's own ProcessBlock would pass the input through; the plug-in's applies the volume.
  rig.plug->mOutputVolume = -144.0;
  for (int i = 0; i < 64; ++i)
    rig.in[0][i] = rig.in[1][i] = 1.0;
  // The outputs are filled with 5.0 first, so a block that wrote nothing would fail the check.
  rig.FillOutputs(5.0);
  rig.Run(64);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(rig.out[0][i], 0.0) << i;

  // The new rate must reach the plug-in's cached copy by way of the reset.
  rig.SetSampleRate(48000.0);
  rig.Reset();
  EXPECT_EQ(rig.plug->mSampleRateCache, 48000.0);

  // Deleting through the processor base runs the whole destructor (ASan reports any leak).
  IPlugProcessor* processor = new TALVO(MakeTALVOInstanceInfo());
  delete processor;
}
