#include "editor/CrossoverRange.h"
#include "tests/editor/ProductLook.h"
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace iplug;

// The crossover knobs and value boxes keep the four frequencies ascending, at least 1 Hz apart,
// on every value they take, driven through the context's events on the product's crossover
// controls (knobs 60 x 60 at y 28, boxes 60 x 20 at y 99; f1 f2 f3 f4 = 200 700 2500 8000).

namespace
{
const IMouseMod kLeft(true, false);

double Freq(const EditorRig& rig, int k)
{
  return rig.plug.GetParam(kXOver1Freq + k)->Value();
}

// The real value a crossover control holds.
double Held(const EditorRig& rig, const IControl* c, int k)
{
  return rig.plug.GetParam(kXOver1Freq + k)->FromNormalized(c->GetValue());
}

// Types text into the value prompt of box k and commits it.
void Type(EditorRig& rig, int k, const std::string& text)
{
  const IRECT r = product::XOverBoxRect(k);
  rig.ui->OnMouseDblClick(r.MW(), r.MH(), kLeft);
  rig.ui->OnMouseUp(r.MW(), r.MH(), kLeft);
  ASSERT_TRUE(rig.ui->GetTextEntryControl()->IsShown());
  for (char ch : text)
    rig.ui->OnKeyDown(r.MW(), r.MH(), IKeyPress(std::string(1, ch).c_str(), 0));
  rig.ui->OnKeyDown(r.MW(), r.MH(), IKeyPress("\r", kVK_RETURN));
}

// Everything the handler got for parameter idx came from the control, and the handler wrote
// nothing back: one host notification per value sent, and its copy is the parameter's value.
void ExpectNoWriteBack(const EditorRig& rig, int k)
{
  const int idx = kXOver1Freq + k;
  int notified = 0;
  for (int i : rig.host.ParamIndices())
    notified += i == idx;
  EXPECT_EQ(notified, static_cast<int>(rig.plug.ValuesFromUI(idx).size()));
  EXPECT_EQ(rig.plug.mXOverFreq[k], Freq(rig, k));
}
} // namespace

TEST(CrossoverRange, DraggingTheSecondKnobStopsAtItsNeighboursPlusAndMinusOneHertz)
{
  struct Case
  {
    const char* what;
    float dy;
    double expected;
  };
  const Case cases[] = {{"down", 600, 201.0}, {"up", -600, 2499.0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    const IRECT r = rig.xoverKnob[1]->GetRECT();
    rig.Drag(r.MW(), r.MH(), 0, c.dy, 30);
    EXPECT_NEAR(Freq(rig, 1), c.expected, 1e-9);
    const std::vector<double> sent = rig.plug.ValuesFromUI(kXOver2Freq);
    ASSERT_EQ(sent.size(), 30u);
    for (double v : sent)
    {
      EXPECT_GE(v, 201.0);
      EXPECT_LE(v, 2499.0);
    }
    EXPECT_NEAR(sent.back(), c.expected, 1e-9);
    ExpectNoWriteBack(rig, 1);
    EXPECT_NEAR(Held(rig, rig.xoverBox[1], 1), c.expected, 1e-9) << "the box of the same frequency follows";
  }
}

TEST(CrossoverRange, TypedValuesAreLimitedBeforeTheyAreSent)
{
  struct Case
  {
    const char* what;
    int k;
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"50 into f2 with f1 at 200", 1, "50", 201.0}, {"3000 into f2 with f3 at 2500", 1, "3000", 2499.0},
      {"f4 up to the maximum", 3, "22000", 22000.0}, {"f4 past the maximum", 3, "30000", 22000.0},
      {"f1 down to the minimum", 0, "10", 10.0},     {"f1 below the minimum", 0, "1", 10.0},
      {"f3 inside its interval", 2, "1234", 1234.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    Type(rig, c.k, c.text);
    const std::vector<double> sent = rig.plug.ValuesFromUI(kXOver1Freq + c.k);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0], c.expected, 1e-9);
    EXPECT_NEAR(Freq(rig, c.k), c.expected, 1e-9);
    ExpectNoWriteBack(rig, c.k);
    WDL_String shown;
    rig.plug.GetParam(kXOver1Freq + c.k)->GetDisplay(shown);
    EXPECT_EQ(std::string(shown.Get()), std::to_string(static_cast<int>(c.expected)));
  }
}

TEST(CrossoverRange, ACtrlClickOnTheFirstKnobGivesTheDefaultOnlyWithinItsInterval)
{
  EditorRig rig;
  rig.HostSets(kXOver1Freq, 100.0);
  rig.HostSets(kXOver2Freq, 150.0);
  rig.Clear();
  const IRECT r = rig.xoverKnob[0]->GetRECT();
  rig.Click(r.MW(), r.MH(), IMouseMod(true, false, false, true));
  ASSERT_EQ(rig.plug.ValuesFromUI(kXOver1Freq).size(), 1u);
  EXPECT_NEAR(Freq(rig, 0), 149.0, 1e-9) << "not the default 200";
  ExpectNoWriteBack(rig, 0);

  // With room above it, the default itself.
  rig.HostSets(kXOver2Freq, 700.0);
  rig.Clear();
  rig.Click(r.MW(), r.MH(), IMouseMod(true, false, false, true));
  EXPECT_NEAR(Freq(rig, 0), 200.0, 1e-9);
}

TEST(CrossoverRange, TheWheelStopsAtTheNeighbourToo)
{
  EditorRig rig;
  const IRECT r = product::XOverBoxRect(2);
  for (int i = 0; i < 12; ++i)
    rig.ui->OnMouseWheel(r.MW(), r.MH(), IMouseMod(false, false, false, true), -1.0f);
  EXPECT_NEAR(Freq(rig, 2), 701.0, 1e-9);
  ExpectNoWriteBack(rig, 2);
}

TEST(CrossoverRange, AHostChangeBelowTheLowerNeighbourShowsCorrectedOnBothControls)
{
  EditorRig rig;
  rig.HostSets(kXOver3Freq, 300.0);
  EXPECT_NEAR(Freq(rig, 2), 701.0, 1e-9) << "the handler's correction";
  EXPECT_NEAR(Held(rig, rig.xoverKnob[2], 2), 701.0, 1e-9);
  EXPECT_NEAR(Held(rig, rig.xoverBox[2], 2), 701.0, 1e-9);

  // Even a value pushed out of order, with no handler behind it, is shown limited.
  rig.Clear();
  rig.plug.SendParameterValueFromDelegate(kXOver3Freq, 100.0, false);
  EXPECT_NEAR(Held(rig, rig.xoverKnob[2], 2), 701.0, 1e-9);
  EXPECT_NEAR(Held(rig, rig.xoverBox[2], 2), 701.0, 1e-9);
  EXPECT_TRUE(rig.plug.mCalls.empty());
  EXPECT_NEAR(Freq(rig, 2), 701.0, 1e-9) << "the parameter does not change";
}

TEST(CrossoverRange, TheLimitRunsOnEveryPathThatMarksTheControlDirty)
{
  struct Path
  {
    const char* what;
    std::function<void(EditorRig&, IControl*)> run;
  };
  const Path paths[] = {
      {"mouse over", [](EditorRig& rig, IControl* c) { rig.MoveTo(c->GetRECT().MW(), c->GetRECT().MH()); }},
      {"mouse out",
       [](EditorRig& rig, IControl* c)
       {
         rig.MoveTo(c->GetRECT().MW(), c->GetRECT().MH());
         c->SetValue(rig.plug.GetParam(kXOver2Freq)->ToNormalized(100.0));
         rig.MoveTo(5, 5);
       }},
      {"disabled", [](EditorRig&, IControl* c) { c->SetDisabled(true); }},
      {"enabled", [](EditorRig&, IControl* c) { c->SetDisabled(false); }},
      {"a push from the plug-in", [](EditorRig&, IControl* c)
       { c->SetValueFromDelegate(c->GetDelegate()->GetParam(kXOver2Freq)->ToNormalized(50.0)); }},
  };
  for (const Path& p : paths)
    for (int which = 0; which < 2; ++which)
    {
      SCOPED_TRACE(std::string(p.what) + (which ? " (box)" : " (knob)"));
      EditorRig rig;
      IControl* c = which ? static_cast<IControl*>(rig.xoverBox[1]) : rig.xoverKnob[1];
      // A value out of range in the slot, behind the control's back.
      c->SetValue(rig.plug.GetParam(kXOver2Freq)->ToNormalized(100.0));
      rig.Clear();
      p.run(rig, c);
      EXPECT_NEAR(Held(rig, c, 1), 201.0, 1e-9);
      EXPECT_TRUE(rig.plug.mCalls.empty()) << "no action: nothing is sent";
      EXPECT_TRUE(rig.host.Params().empty());
      EXPECT_EQ(Freq(rig, 1), 700.0);
    }
}

TEST(CrossoverRange, WithoutNeighboursOnlyTheOwnRangeLimits)
{
  EditorRig rig;
  auto* free = rig.Attach(new IVParameterControlRangeQM(IRECT(10, 480, 70, 500), kXOver2Freq,
                                                        product::CrossoverStyle(), kVertical, false, false,
                                                        16.0, kXOver2Freq, -1, -1, 1.0));
  struct Case
  {
    const char* text;
    double sent;
  };
  for (const Case& c : {Case{"15", 15.0}, Case{"5", 10.0}, Case{"25000", 22000.0}})
  {
    SCOPED_TRACE(c.text);
    rig.Clear();
    rig.ui->OnMouseDblClick(40, 490, kLeft);
    ASSERT_TRUE(rig.ui->GetTextEntryControl()->IsShown());
    for (const char* ch = c.text; *ch; ++ch)
      rig.ui->OnKeyDown(40, 490, IKeyPress(std::string(1, *ch).c_str(), 0));
    rig.ui->OnKeyDown(40, 490, IKeyPress("\r", kVK_RETURN));
    const std::vector<double> sent = rig.plug.ValuesFromUI(kXOver2Freq);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0], c.sent, 1e-9);
    // The handler still orders the frequencies, and says so.
    EXPECT_GE(Freq(rig, 1), 201.0);
    EXPECT_LE(Freq(rig, 1), 2499.0);
  }
  EXPECT_EQ(free->mLowerParamIdx, -1);
}

TEST(CrossoverRange, WithNeighboursOutOfOrderTheLowerLimitWinsAsInTheHandler)
{
  EditorRig rig;
  // Out of order behind the handler's back.
  rig.plug.GetParam(kXOver1Freq)->Set(3000.0);
  rig.plug.GetParam(kXOver3Freq)->Set(1000.0);
  rig.Clear();
  Type(rig, 1, "2000");
  const std::vector<double> sent = rig.plug.ValuesFromUI(kXOver2Freq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NEAR(sent[0], 3001.0, 1e-9);
  // The handler puts f2 on 3001 too and finds the parameter holding what it would write back.
  EXPECT_EQ(rig.plug.mXOverFreq[1], 3001.0);
  const IParam* f2 = rig.plug.GetParam(kXOver2Freq);
  EXPECT_EQ(Freq(rig, 1), f2->FromNormalized(f2->ToNormalizedForm(3001.0)));
  EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kXOver2Freq}) << "only the editor's own value";

  EXPECT_EQ(LimitToNeighbours(rig.plug, 0.5, kXOver2Freq, kXOver1Freq, kXOver3Freq, 1.0),
            f2->ToNormalizedForm(3001.0));
  EXPECT_EQ(LimitToNeighbours(rig.plug, 0.5, -5, kXOver1Freq, kXOver3Freq, 1.0), 0.5) << "no own parameter";
}

// Whatever the neighbours hold, in order or crossed, the value a crossover control sends is where
// the handler's own ordering rule puts it, so the handler never writes it back.
TEST(CrossoverRange, AValueAControlSendsIsNeverWrittenBackWhateverTheNeighboursHold)
{
  EditorRig rig;
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int crossed = 0;
  for (int n = 0; n < 600; ++n)
  {
    // The four set behind the handler's back (their copies alike), as a host's change on another
    // thread leaves them for a moment.
    double f[kNumXOvers];
    for (int k = 0; k < kNumXOvers; ++k)
    {
      f[k] = n % 3 == 0 ? 10.0 + 21990.0 * unit(gen) * unit(gen) : 1000.0 + 4.0 * unit(gen);
      rig.plug.GetParam(kXOver1Freq + k)->Set(f[k]);
      rig.plug.mXOverFreq[k] = f[k];
    }
    const int k = static_cast<int>(gen() % kNumXOvers);
    const int idx = kXOver1Freq + k;
    const double lo = k == 0 ? 10.0 : f[k - 1] + 1.0;
    const double hi = k == kNumXOvers - 1 ? 22000.0 : f[k + 1] - 1.0;
    SCOPED_TRACE(::testing::Message() << "f" << k + 1 << " between " << lo << " and " << hi);
    crossed += lo > hi;

    IControl* c = gen() % 2 ? static_cast<IControl*>(rig.xoverBox[k]) : rig.xoverKnob[k];
    rig.Clear();
    c->SetValue(unit(gen));
    c->SetDirty(true);
    ASSERT_EQ(rig.plug.ValuesFromUI(idx).size(), 1u);
    EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{idx})
        << "only the control's own value reaches the host";
    const IParam* param = rig.plug.GetParam(idx);
    if (lo > hi)
    {
      // Both put it on the lower limit; the parameter holds that limit's normalised form.
      EXPECT_EQ(rig.plug.mXOverFreq[k], lo);
      EXPECT_EQ(param->Value(), param->Constrain(param->FromNormalized(param->ToNormalizedForm(lo))));
    }
    else
    {
      EXPECT_GE(param->Value(), lo);
      EXPECT_LE(param->Value(), hi);
      EXPECT_EQ(rig.plug.mXOverFreq[k], param->Value());
    }
  }
  EXPECT_GT(crossed, 100) << "the cases include crossed limits";
}

TEST(CrossoverRange, AValueSentAtALimitReachesTheHandlerInRangeAndIsNotWrittenBack)
{
  // The power curve's round trip puts about half of all whole frequencies a hair below
  // themselves; a limit value sent that way would be corrected and written back.
  EditorRig rig;
  rig.HostSets(kXOver4Freq, 21000.0);
  rig.HostSets(kXOver3Freq, 20000.0);
  rig.HostSets(kXOver2Freq, 19000.0);
  const IParam* f2 = rig.plug.GetParam(kXOver2Freq);
  int lowRoundTrips = 0;
  for (double f1 = 11.0; f1 < 18990.0; f1 += 173.0)
  {
    SCOPED_TRACE(f1);
    rig.HostSets(kXOver1Freq, f1);
    const double lo = f1 + 1.0;
    lowRoundTrips += f2->FromNormalized(f2->ToNormalized(lo)) < lo;
    rig.Clear();
    Type(rig, 1, "10");
    const std::vector<double> sent = rig.plug.ValuesFromUI(kXOver2Freq);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_GE(sent[0], lo);
    EXPECT_NEAR(sent[0], lo, 1e-9);
    ExpectNoWriteBack(rig, 1);
    EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kXOver2Freq});
    // And at the upper limit.
    rig.Clear();
    Type(rig, 1, "21999");
    ASSERT_EQ(rig.plug.ValuesFromUI(kXOver2Freq).size(), 1u);
    EXPECT_LE(rig.plug.ValuesFromUI(kXOver2Freq)[0], 19999.0);
    EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kXOver2Freq});
  }
  EXPECT_GT(lowRoundTrips, 10) << "the cases include values the round trip puts below themselves";
}
