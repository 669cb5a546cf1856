// The latency the plug-in reports to the host: only once the host is identified, from the
// processing under Pro Tools, and zero at a reset when the host has another.

#include "tests/support/TalvoRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace iplug;

using talvo_test::TalvoRig;

TEST(LatencyReports, WaitForHostIdentification)
{
  // A bare kit AU object, not the plug-in, exercises the latency-reporting extension on its own.
  IPlugAU plug(MakeTALVOInstanceInfo(), MakeTALVOConfig());
  IExtPDCHandler pdc;
  plug.SetLatency(64); // the host's own value
  const int before = plug.NLatencyNotifications();
  // With no host identified the report of 0 is held back: no notification goes out, and the
  // reported latency stays at the host's 64.
  pdc.SetHostLatency(&plug, 0);
  EXPECT_EQ(plug.NLatencyNotifications(), before);
  EXPECT_EQ(plug.ReportedLatency(), 64);

  plug.SetHost("Reaper", 0);
  // Once the host is named, every call notifies again, even when 0 has already been reported, as
  // the second call shows.
  pdc.SetHostLatency(&plug, 0);
  EXPECT_EQ(plug.NLatencyNotifications(), before + 1);
  EXPECT_EQ(plug.ReportedLatency(), 0);
  pdc.SetHostLatency(&plug, 0);
  EXPECT_EQ(plug.NLatencyNotifications(), before + 2);

  // A host that matched no search word is identified all the same.
  IPlugAU other(MakeTALVOInstanceInfo(), MakeTALVOConfig());
  other.SetHost("Brand New DAW", 0);
  pdc.SetHostLatency(&other, 0);
  EXPECT_EQ(other.NLatencyNotifications(), 1);
}

TEST(LatencyReports, ComeFromProcessBlockOnlyUnderProTools)
{
  struct Case
  {
    const char* host; // null: not identified
    int hostLatency;
    int notifications;
  };
  // Only the kHostProTools case with a nonzero host latency expects a notification, and just one
  // across two blocks, so the report happens once rather than once per block.
  const Case kCases[] = {
      {"Pro Tools", 64, 1}, {"Pro Tools", 0, 0}, {"Reaper", 64, 0}, {"Logic Pro", 64, 0}, {nullptr, 64, 0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::string(c.host ? c.host : "unidentified") + " " + std::to_string(c.hostLatency));
    TalvoRig rig;
    if (c.host)
      rig.IdentifyHost(c.host);
    // The qualified call runs the base's SetLatency, which sets the host's latency without going
    // through any override in TALVO.
    rig.plug->IPlugProcessor::SetLatency(c.hostLatency);
    const int before = rig.plug->NLatencyNotifications();
    rig.Run(32);
    rig.Run(32);
    EXPECT_EQ(rig.plug->NLatencyNotifications() - before, c.notifications);
    // When a report happened, 0 replaces the host's value; otherwise the value set before stays.
    EXPECT_EQ(rig.plug->ReportedLatency(), c.notifications ? 0 : c.hostLatency);
  }
}

TEST(LatencyReports, ZeroAtAResetOnlyWhenTheHostHasAnother)
{
  struct Case
  {
    const char* host;
    int hostLatency;
    double newRate;
    int notifications;
  };
  // A reset notifies only when the host is identified, its latency is nonzero and the new rate
  // differs from the rig's 44100; the kHostProTools case notifies here too.
  const Case kCases[] = {
      {"Reaper", 64, 48000.0, 1}, {"Reaper", 0, 48000.0, 0},     {"Reaper", 64, 44100.0, 0},
      {nullptr, 64, 48000.0, 0},  {"Pro Tools", 64, 96000.0, 1},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::string(c.host ? c.host : "unidentified") + " " + std::to_string(c.newRate));
    TalvoRig rig;
    if (c.host)
      rig.IdentifyHost(c.host);
    rig.plug->IPlugProcessor::SetLatency(c.hostLatency);
    const int before = rig.plug->NLatencyNotifications();
    rig.SetSampleRate(c.newRate);
    rig.Reset();
    EXPECT_EQ(rig.plug->NLatencyNotifications() - before, c.notifications);
    // Whatever was notified, the latency the plug-in wants stays 0.
    EXPECT_EQ(rig.plug->WantedLatency(), 0);
  }
}
