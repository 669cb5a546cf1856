// The kit's property listeners and render notifications: who hears what, with the host's handle,
// until removed; the calls before and after each block; the fixed room of both lists.

#include "tests/kit/AUInstance.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace iplug;

namespace
{
// Adds nothing to the fixture, so each test starts on an uninitialised instance and the render
// tests initialise it themselves.
class AUListeners : public kit_test::AUInstance
{
};

void Listener(void* userData, TalvoComponentInstance instance, TalvoPropertyID property, TalvoScope scope,
              TalvoElement element);

// One call received by Listener, field for field, so a check can tell which registration was
// called and with which handle, property, scope and element.
struct Heard
{
  void* userData;
  TalvoComponentInstance instance;
  TalvoPropertyID property;
  TalvoScope scope;
  TalvoElement element;
};
// Shared by every Listener registration. Each step clears it first, so it holds only the calls
// that step caused, in the order they came.
std::vector<Heard> gHeard;

void Listener(void* userData, TalvoComponentInstance instance, TalvoPropertyID property, TalvoScope scope,
              TalvoElement element)
{
  gHeard.push_back({userData, instance, property, scope, element});
}

// Never registered; a removal that names it can match no registration.
void OtherListener(void*, TalvoComponentInstance, TalvoPropertyID, TalvoScope, TalvoElement) {}

// Does nothing, for the room test, where all that matters is whether a registration fits.
void NoListener(void*, TalvoComponentInstance, TalvoPropertyID, TalvoScope, TalvoElement) {}

// Lets render notifications fill their list without reading or writing the buffers.
TalvoStatus NoNotify(void*, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t,
                     TalvoBufferList*)
{
  return kTalvoNoErr;
}

} // namespace

TEST_F(AUListeners, PropertyListenersHearChangesWithTheHostsHandleUntilRemoved)
{
  int a = 0, b = 0;
  // Two Latency registrations of one procedure, told apart only by user data. Both must hear a
  // single change, a before b.
  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_Latency, &Listener, &a), kTalvoNoErr);
  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_Latency, &Listener, &b), kTalvoNoErr);
  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_ParameterValue, &Listener, &a), kTalvoNoErr);
  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_StreamFormat, &Listener, &b), kTalvoNoErr);

  gHeard.clear();
  // Only the two Latency registrations answer; the ParameterValue and StreamFormat ones stay
  // silent.
  Plug().SetLatency(96);
  ASSERT_EQ(gHeard.size(), 2u);
  for (const Heard& h : gHeard)
  {
    EXPECT_EQ(h.instance, au.Handle());
    EXPECT_EQ(h.property, kTalvoProperty_Latency);
    EXPECT_EQ(h.scope, kTalvoScope_Global);
  }
  EXPECT_EQ(gHeard[0].userData, &a);
  EXPECT_EQ(gHeard[1].userData, &b);
  // The latency of 96 frames at 48 kHz reads back in seconds: 96 / 48000 = 0.002.
  EXPECT_EQ(au.GetDouble(kTalvoProperty_Latency), 96.0 / 48000.0);

  // A value the plug-in itself changes; the host's own set is not echoed.
  gHeard.clear();
  Plug().SetParameterValue(kMode, 1.0);
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].property, kTalvoProperty_ParameterValue);
  // For ParameterValue the element carries the index of the parameter that changed.
  EXPECT_EQ(gHeard[0].element, static_cast<TalvoElement>(kMode));
  gHeard.clear();
  ASSERT_EQ(au.SetParam(kMode, 0.0), kTalvoNoErr);
  EXPECT_TRUE(gHeard.empty());

  // A null user data is accepted, and a preset change is reported as a ClassInfo change.
  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_ClassInfo, &Listener, nullptr), kTalvoNoErr);
  gHeard.clear();
  Plug().InformHostOfPresetChange();
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].property, kTalvoProperty_ClassInfo);

  gHeard.clear();
  // Only b listens to StreamFormat. Making input bus 1 mono reports scope Input and element 1.
  ASSERT_EQ(au.SetFormat(kTalvoScope_Input, 1, 48000.0, 1), kTalvoNoErr);
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].scope, kTalvoScope_Input);
  EXPECT_EQ(gHeard[0].element, 1u);

  // With user data only that registration goes; without, every one of the procedure's.
  ASSERT_EQ(au.removePropertyListenerWithUserData(au.Self(), kTalvoProperty_Latency, &Listener, &b),
            kTalvoNoErr);
  // No registration matches OtherListener, so this removal takes nothing away and still answers no
  // error.
  ASSERT_EQ(au.removePropertyListenerWithUserData(au.Self(), kTalvoProperty_Latency, &OtherListener, &a),
            kTalvoNoErr);
  gHeard.clear();
  Plug().SetLatency(0);
  // Only a's Latency registration is left: b's was removed, and the OtherListener removal touched
  // nothing.
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].userData, &a);
  // Without user data every registration of Listener on the property goes, here a's on
  // ParameterValue and then a's on Latency.
  ASSERT_EQ(au.removePropertyListener(au.Self(), kTalvoProperty_ParameterValue, &Listener), kTalvoNoErr);
  ASSERT_EQ(au.removePropertyListener(au.Self(), kTalvoProperty_Latency, &Listener), kTalvoNoErr);
  gHeard.clear();
  Plug().SetLatency(5);
  Plug().SetParameterValue(kMode, 1.0);
  EXPECT_TRUE(gHeard.empty());
}

namespace
{
struct NotifyLog
{
  std::vector<TalvoRenderActionFlags> flags;
  std::vector<float> firstSample;
};

TalvoStatus Notify(void* userData, TalvoRenderActionFlags* flags, const TalvoTimeStamp*, uint32_t, uint32_t,
                   TalvoBufferList* ioData)
{
  // userData is the NotifyLog given when registering, so each registration fills its own log.
  NotifyLog& log = *static_cast<NotifyLog*>(userData);
  log.flags.push_back(*flags);
  log.firstSample.push_back(ioData->buffers[0].data[0]);
  return kTalvoNoErr;
}
} // namespace

TEST_F(AUListeners, RenderNotificationsComeBeforeAndAfterEachBlockUntilRemoved)
{
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  NotifyLog log, other;
  ASSERT_EQ(au.addRenderNotify(au.Self(), &Notify, &log), kTalvoNoErr);
  ASSERT_EQ(au.addRenderNotify(au.Self(), &Notify, &other), kTalvoNoErr);
  // Each registration is called twice per block, before and after render, so a 32-frame block puts
  // two entries in each log.
  ASSERT_EQ(au.RenderBlock(32), kTalvoNoErr);
  ASSERT_EQ(log.flags.size(), 2u);
  EXPECT_EQ(log.flags[0], static_cast<TalvoRenderActionFlags>(kTalvoRenderAction_PreRender));
  EXPECT_EQ(log.flags[1], static_cast<TalvoRenderActionFlags>(kTalvoRenderAction_PostRender));
  // Pre-render sees the host's buffer still untouched; post-render sees the first sample the block
  // wrote.
  EXPECT_EQ(log.firstSample[0], -7.0f); // the host's buffer before the block
  EXPECT_EQ(log.firstSample[1], au.output[0][0]);
  ASSERT_EQ(au.removeRenderNotify(au.Self(), &Notify, &log), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(32), kTalvoNoErr);
  // log stays at 2 after removal, while other, still registered, reaches 4 over the two blocks.
  EXPECT_EQ(log.flags.size(), 2u);
  EXPECT_EQ(other.flags.size(), 4u);
}

TEST_F(AUListeners, ListenersAndRenderNotificationsHaveFixedRoom)
{
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  struct Case
  {
    const char* what;
    int room;
    std::function<TalvoStatus(void* userData)> add;
    std::function<TalvoStatus(void* userData)> remove;
  };
  void* const self = au.Self();
  const Case kCases[] = {
      {"property listeners", iplug::IPlugAUWrapper::kMaxPropertyListeners,
       [&](void* u) { return au.addPropertyListener(self, kTalvoProperty_Latency, &NoListener, u); },
       [&](void* u)
       { return au.removePropertyListenerWithUserData(self, kTalvoProperty_Latency, &NoListener, u); }},
      {"render notifications", iplug::IPlugAUWrapper::kMaxRenderNotifies,
       [&](void* u) { return au.addRenderNotify(self, &NoNotify, u); },
       [&](void* u) { return au.removeRenderNotify(self, &NoNotify, u); }},
  };
  // One distinct address per registration. Index room is used for the one that does not fit, so
  // each room must stay below 100.
  std::vector<int> tokens(100);
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    // Fills every slot with distinct user data; the add after them is refused with ListFull.
    for (int i = 0; i < c.room; ++i)
      ASSERT_EQ(c.add(&tokens[static_cast<size_t>(i)]), kTalvoNoErr);
    EXPECT_EQ(c.add(&tokens[static_cast<size_t>(c.room)]), kTalvoErr_ListFull);
    // Removing the fourth registration frees exactly one slot. The refused token now fits, and
    // adding the fourth back finds the list full again.
    ASSERT_EQ(c.remove(&tokens[3]), kTalvoNoErr);
    EXPECT_EQ(c.add(&tokens[static_cast<size_t>(c.room)]), kTalvoNoErr) << "a removed one makes room";
    EXPECT_EQ(c.add(&tokens[3]), kTalvoErr_ListFull);
    // A block still renders with a list full, calling every NoNotify registration before and after
    // it.
    ASSERT_EQ(au.RenderBlock(64), kTalvoNoErr);
  }
}
