// The editor's cost as the person feels it: opening it (make the context, lay it out, draw it all
// once), a full redraw at each scale, one crossover knob turned one frame and redrawn, and the open
// plug-in menu redrawn (twelve lines of text over the editor) at each scale. At 60 frames per
// second a frame has 16.7 ms; a full redraw at scale 3 should stay within 8 ms and one knob within
// 0.3 ms.

#include "core/TALVO.h"
#include "kit/IGraphicsLinux.h"
#include "kit/IGraphicsOverlays.h"
// Instances made here use a private data folder, never the user's.
#include "tests/support/TestDataHome.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The plug-in's own editor on the resources the build drew.
class BenchTALVO : public TALVO
{
public:
  BenchTALVO() : TALVO(MakeTALVOInstanceInfo()) {}
  iplug::IGraphics* CreateGraphics() override
  {
    iplug::IGraphics* ui = TALVO::CreateGraphics();
    if (ui)
      ui->SetResourcePath(TALVO_RESOURCES_DIR);
    return ui;
  }
};

void BM_EditorOpen(benchmark::State& state)
{
  BenchTALVO plug;
  plug.mGUIScale = static_cast<double>(state.range(0));
  for (auto _ : state)
  {
    // Opening headless draws the whole editor once.
    iplug::IGraphics* ui = plug.OpenEditor(0);
    benchmark::DoNotOptimize(ui);
    state.PauseTiming();
    plug.CloseEditor();
    state.ResumeTiming();
  }
}

void BM_EditorRedrawFull(benchmark::State& state)
{
  BenchTALVO plug;
  plug.mGUIScale = static_cast<double>(state.range(0));
  iplug::IGraphics* ui = plug.OpenEditor(0);
  const iplug::IRECT all(0.0f, 0.0f, static_cast<float>(ui->Width()), static_cast<float>(ui->Height()));
  for (auto _ : state)
  {
    // Every pixel, whatever the layout covers.
    ui->SetAllControlsDirty();
    ui->InvalidateRect(all);
    benchmark::DoNotOptimize(ui->Draw());
  }
  state.counters["pixels"] = static_cast<double>(ui->WindowWidth()) * ui->WindowHeight();
  plug.CloseEditor();
}

void BM_EditorRedrawKnob(benchmark::State& state)
{
  BenchTALVO plug;
  iplug::IGraphics* ui = plug.OpenEditor(0);
  // The first crossover knob: the bitmap control on XOver1 Freq. with its 51 frames.
  iplug::IControl* knob = nullptr;
  ui->ForControlWithParam(kXOver1Freq,
                          [&knob](iplug::IControl* c, int)
                          {
                            const auto* bitmap = dynamic_cast<const iplug::IBitmapBase*>(c);
                            if (!knob && bitmap && bitmap->GetBitmap().N() == 51)
                              knob = c;
                          });
  if (!knob)
  {
    state.SkipWithError("the layout has no crossover knob");
    plug.CloseEditor();
    return;
  }
  ui->Draw();
  const double frame = 1.0 / 50.0;
  double value = knob->GetValue();
  for (auto _ : state)
  {
    value = value + frame > 1.0 ? 0.0 : value + frame;
    knob->SetValue(value);
    knob->SetDirty(false);
    benchmark::DoNotOptimize(ui->Draw());
  }
  plug.CloseEditor();
}

// The plug-in menu open, its panel redrawn: mostly text, at the scale of the argument in percent.
void BM_EditorRedrawMenu(benchmark::State& state)
{
  BenchTALVO plug;
  plug.mGUIScale = static_cast<double>(state.range(0)) / 100.0;
  iplug::IGraphics* ui = plug.OpenEditor(0);
  iplug::IControl* button = ui->GetControlWithTag(kCtrlTagInfoMenu);
  iplug::IPopupMenuControl* menu = ui->GetPopupMenuControl();
  if (!button || !menu)
  {
    state.SkipWithError("the layout has no plug-in menu");
    plug.CloseEditor();
    return;
  }
  const iplug::IRECT r = button->GetRECT();
  ui->OnMouseDown(r.MW(), r.MH(), iplug::IMouseMod(true, false));
  ui->OnMouseUp(r.MW(), r.MH(), iplug::IMouseMod(true, false));
  if (!menu->IsShown())
  {
    state.SkipWithError("the plug-in menu did not open");
    plug.CloseEditor();
    return;
  }
  ui->Draw();
  for (auto _ : state)
  {
    menu->SetDirty(false);
    benchmark::DoNotOptimize(ui->Draw());
  }
  menu->Dismiss();
  plug.CloseEditor();
}
} // namespace

BENCHMARK(BM_EditorOpen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRedrawFull)
    ->Name("BM_EditorRedraw/full")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRedrawKnob)->Name("BM_EditorRedraw/knob")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRedrawMenu)
    ->Name("BM_EditorRedraw/menu")
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);
