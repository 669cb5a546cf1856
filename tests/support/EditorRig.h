#pragma once

#include "editor/EditorPieces.h"
#include "editor/IControlsQM.h"
#include "kit/IGraphicsLinux.h"
#include "kit/IGraphicsOverlays.h"
#include "tests/support/HostRecorder.h"
#include "tests/support/HostThread.h"
#include "tests/support/TestEditorLayout.h"
#include "tests/support/TestResources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#ifndef TALVO_RESOURCES_DIR
#error "the editor rig reads the bitmaps and fonts the build draws (TALVO_RESOURCES_DIR)"
#endif

// The plug-in with its editor, for the editor's tests: a TALVO made with the editor's pieces whose
// editor opens the kit's way (OpenEditor, headless unless given a parent window), with the host's
// notifications recorded (host) and handles on the controls the tests work most.
//
//   EditorRig rig;                                  // the product's editor, open
//   rig.ClickMenuButton(); rig.Choose("Tooltips");  // the plug-in menu, an item of it
//   rig.plug.mCalls, rig.host.Params(), rig.plug.mOpened, rig.plug.mBoxes ...
//   EditorRig bare(EditorRig::Bare());              // the product's, its background drawing nothing
//   EditorRig own(EditorRig::TestLayout().Scale(1.75f).Closed());  // tests/support/TestEditorLayout.h
//   own.Open();
//
// By default the instance's own editor functions make and lay out each context, at the plug-in's
// GUI scale, on the bitmaps and fonts the build drew beside the bundle; Scale(s) makes every
// context at s instead; TestLayout() lays out the test layout, on strips of solid colours the rig
// writes into res.

// The instance: records every handler call (with its source and the value stored then), the
// contexts it makes and lays out, and the addresses it would open and the message boxes it would
// show, instead of starting anything.
class EditorTALVO : public TALVO
{
public:
  struct Call
  {
    int idx;
    iplug::EParamChangeSource source;
    double value;
  };
  struct Box
  {
    std::string text;
    std::string caption;
  };

  explicit EditorTALVO(const TALVOEditorPieces& editor = MakeEditorPieces())
      : TALVO(MakeTALVOInstanceInfo(), editor)
  {
  }

  void OnParamChange(int paramIdx, iplug::EParamChangeSource source, int sampleOffset) override
  {
    const iplug::IParam* param = GetParam(paramIdx); // null for a command's tag
    mCalls.push_back({paramIdx, source, param ? param->Value() : 0.0});
    if (mOnCall)
      mOnCall(paramIdx);
    TALVO::OnParamChange(paramIdx, source, sampleOffset);
  }
  using TALVO::OnParamChange;

  iplug::IGraphics* CreateGraphics() override
  {
    iplug::IGraphics* ui = TALVO::CreateGraphics();
    mMade.push_back(ui);
    if (ui)
    {
      ui->SetResourcePath(mResourceFolder.c_str());
      ui->SetOpenURLFunc(
          [this](const char* url)
          {
            mOpened.push_back(url);
            return true;
          });
      ui->SetMessageBoxFunc(
          [this](const char* text, const char* caption)
          {
            mBoxes.push_back({text, caption});
            if (mOnBox)
              mOnBox();
          });
    }
    return ui;
  }
  void LayoutUI(iplug::IGraphics* ui) override
  {
    mLaidOut.push_back(ui);
    TALVO::LayoutUI(ui);
    if (mAfterLayout)
      mAfterLayout(ui);
  }

  // The indices of the handler calls, in order.
  std::vector<int> CallIndices() const
  {
    std::vector<int> indices;
    for (const Call& c : mCalls)
      indices.push_back(c.idx);
    return indices;
  }
  // The values of the calls for idx from the editor (kSourceUI).
  std::vector<double> ValuesFromUI(int idx) const
  {
    std::vector<double> values;
    for (const Call& c : mCalls)
      if (c.idx == idx && c.source == iplug::kSourceUI)
        values.push_back(c.value);
    return values;
  }
  int NCalls(int idx) const
  {
    int n = 0;
    for (const Call& c : mCalls)
      n += c.idx == idx;
    return n;
  }

  std::vector<Call> mCalls;
  // Runs at each call, before the handler (a test looks at the editor from inside the change).
  std::function<void(int)> mOnCall;
  std::vector<iplug::IGraphics*> mMade;
  std::vector<iplug::IGraphics*> mLaidOut;
  std::vector<std::string> mOpened;
  std::vector<Box> mBoxes;
  std::function<void()> mOnBox; // runs inside each message box
  // Where every context reads its bitmaps and fonts.
  std::string mResourceFolder = TALVO_RESOURCES_DIR;
  // Runs after each layout.
  std::function<void(iplug::IGraphics*)> mAfterLayout;
};

class EditorRig
{
public:
  // How the rig is made.
  struct Setup
  {
    bool testLayout = false;  // the test layout instead of the product's
    bool bare = false;        // the product's background draws nothing, so that what a control
                              // draws lies on transparent pixels and compares exactly
    float scale = 0.0f;       // every context at this scale; 0: the plug-in's GUI scale
    bool open = true;         // the editor opened headless at once; else the test calls Open
    bool editorPieces = true; // the instance made with the editor's pieces

    Setup& Scale(float s)
    {
      scale = s;
      return *this;
    }
    Setup& Closed()
    {
      open = false;
      return *this;
    }
    Setup& WithoutEditorPieces()
    {
      editorPieces = false;
      return *this;
    }
  };
  static Setup Product() { return Setup(); }
  static Setup Bare()
  {
    Setup s;
    s.bare = true;
    return s;
  }
  static Setup TestLayout()
  {
    Setup s;
    s.testLayout = true;
    return s;
  }

  EditorRig() : EditorRig(Product()) {}
  explicit EditorRig(const Setup& setup)
      : plug(setup.editorPieces ? MakeEditorPieces() : TALVOEditorPieces()), host(plug), mBare(setup.bare)
  {
    if (setup.scale > 0.0f)
      plug.SetMakeGraphicsFunc([this, s = setup.scale]
                               { return MakeGraphics(plug, kEditorWidth, kEditorHeight, kEditorFPS, s); });
    if (setup.testLayout)
    {
      WriteTestEditorResources(res);
      plug.mResourceFolder = res.Folder();
      plug.SetLayoutFunc([this](iplug::IGraphics* g) { LayoutTestEditor(plug, g); });
    }
    plug.mAfterLayout = [this](iplug::IGraphics* g) { FindControls(g); };
    if (setup.open)
      Open();
  }

  // Opens the editor (headless with parent 0), as a host's request for the view does.
  iplug::IGraphicsLinux* Open(uintptr_t parent = 0)
  {
    ui = static_cast<iplug::IGraphicsLinux*>(plug.OpenEditor(parent));
    menu = ui ? dynamic_cast<IBInfoMenuQM*>(ui->GetControlWithTag(kCtrlTagInfoMenu)) : nullptr;
    return ui;
  }
  void Close()
  {
    plug.CloseEditor();
    ui = nullptr;
    menu = nullptr;
    FindControls(nullptr);
  }

  // ---- Controls ----

  // The nth control linked to paramIdx; null when there is none.
  iplug::IControl* Control(int paramIdx, int nth = 0) const
  {
    std::vector<iplug::IControl*> found;
    ui->ForControlWithParam(paramIdx, [&found](iplug::IControl* c, int) { found.push_back(c); });
    return nth < static_cast<int>(found.size()) ? found[static_cast<size_t>(nth)] : nullptr;
  }
  // A band switch, by the tag of its parameter.
  IBSwitchControlQM* Switch(int paramIdx) const
  {
    return dynamic_cast<IBSwitchControlQM*>(ui->GetControlWithTag(paramIdx - 4));
  }
  double Shown(int paramIdx, int nth = 0) const { return Control(paramIdx, nth)->GetValue(); }
  double Normalized(int paramIdx, double value) const
  {
    return plug.GetParam(paramIdx)->ToNormalizedForm(value);
  }
  // A control of the test's own, attached on top of the others.
  template <class C> C* Attach(C* control, int tag = iplug::kNoTag)
  {
    return static_cast<C*>(ui->AttachControl(control, tag));
  }
  iplug::IBitmap Bitmap(const char* name, int frames) const { return ui->LoadBitmap(name, frames); }
  iplug::IPopupMenuControl* Popup() const { return ui->GetPopupMenuControl(); }
  bool MenuShown() const { return Popup() && Popup()->IsShown(); }

  // ---- Gestures, through the context's event entries (logical units) ----

  void Click(float x, float y, const iplug::IMouseMod& mod = iplug::IMouseMod(true, false))
  {
    ui->OnMouseDown(x, y, mod);
    ui->OnMouseUp(x, y, mod);
  }
  // A click at the middle of a switch of the test layout (SwitchRect), with shift or without.
  void ClickSwitch(int paramIdx, bool shift)
  {
    const iplug::IRECT r = SwitchRect(paramIdx);
    Click(r.MW(), r.MH(), iplug::IMouseMod(true, false, shift));
  }
  // A press at (x, y), a drag of (dx, dy) in n equal moves, and the release where it ended.
  void Drag(float x, float y, float dx, float dy, int n,
            const iplug::IMouseMod& mod = iplug::IMouseMod(true, false))
  {
    ui->OnMouseDown(x, y, mod);
    float cx = x, cy = y;
    for (int i = 0; i < n; ++i)
    {
      cx += dx / static_cast<float>(n);
      cy += dy / static_cast<float>(n);
      ui->OnMouseDrag(cx, cy, dx / static_cast<float>(n), dy / static_cast<float>(n), mod);
    }
    ui->OnMouseUp(cx, cy, mod);
  }
  void MoveTo(float x, float y) { ui->OnMouseOver(x, y, iplug::IMouseMod()); }
  // A click on the plug-in menu button, as the pointer makes it (over, down, up).
  void ClickMenuButton(const iplug::IMouseMod& mod = iplug::IMouseMod(true, false))
  {
    // A layout without the button fails the test here instead of crashing it.
    ASSERT_NE(menu, nullptr) << "the layout attached no plug-in menu button";
    const iplug::IRECT r = menu->GetRECT();
    ui->OnMouseOver(r.MW(), r.MH(), iplug::IMouseMod());
    ui->OnMouseDown(r.MW(), r.MH(), mod);
    ui->OnMouseUp(r.MW(), r.MH(), mod);
  }
  // A click on the shown menu's item with text; a submenu's item opens its submenu. False when no
  // such item is shown.
  bool Choose(const char* text)
  {
    iplug::IRECT item;
    if (!Popup() || !Popup()->FindItem(text, item))
      return false;
    MoveTo(item.MW(), item.MH());
    Click(item.MW(), item.MH());
    return true;
  }

  // ---- The host ----

  // A parameter set as a host does through the kit, on a thread of its own: the value is stored,
  // handed to the controls (which follow at the next timer tick), then the handler runs.
  void HostSetsOnItsThread(int paramIdx, double value)
  {
    talvo_test::HostSetsOnItsThread(plug, paramIdx, value);
  }
  // The same, then the timer tick that brings the deferred editor steps to the main thread.
  void HostSets(int paramIdx, double value)
  {
    HostSetsOnItsThread(paramIdx, value);
    plug.OnTimerTick();
  }
  // Forgets the handler calls, the host's notices, the addresses opened and the boxes shown.
  void Clear()
  {
    plug.mCalls.clear();
    host.Clear();
    plug.mOpened.clear();
    plug.mBoxes.clear();
  }

  // ---- What the plug-in and the editor show ----

  std::vector<double> Gains() const
  {
    std::vector<double> gains;
    for (const std::atomic<double>& g : plug.mBandGain)
      gains.push_back(g.load());
    return gains;
  }
  // The pixels of r (logical, at the draw scale), row by row.
  std::vector<uint32_t> Pixels(const iplug::IRECT& r) const
  {
    std::vector<uint32_t> out;
    const float s = ui->GetDrawScale();
    for (int y = static_cast<int>(r.T * s); y < static_cast<int>(r.B * s); ++y)
      for (int x = static_cast<int>(r.L * s); x < static_cast<int>(r.R * s); ++x)
        out.push_back(ui->GetPixel(x, y));
    return out;
  }
  // Redraws everything now.
  void Redraw()
  {
    ui->SetAllControlsDirty();
    ui->Draw();
  }

  TestResources res; // the test layout's bitmaps and font
  EditorTALVO plug;
  HostRecorder host;
  iplug::IGraphicsLinux* ui = nullptr;
  IBInfoMenuQM* menu = nullptr; // null when the editor has no plug-in menu button: assert before use

  // The product's controls, by their places in its layout; null while no editor with the
  // product's layout is open.
  IBCornerResizerControlQM* resizer = nullptr;
  IBBitmapControlQM* background = nullptr; // null in a bare rig
  IBUpdateControlQM* updateIcon = nullptr;
  IVParameterControlQM* dimBox = nullptr;
  IBKnobMultiControlQM* volumeKnob = nullptr;
  IBPopupMenuQM* modeButton = nullptr;
  IBPopupMenuQM* slopeButton = nullptr;
  IBPopupMenuQM* routeButton[5] = {};
  IBKnobMultiControlRangeQM* xoverKnob[4] = {};
  IVParameterControlRangeQM* xoverBox[4] = {};
  IVParameterControlHiddenQM* hidden[4] = {};

private:
  static constexpr int kProductControls = 41;

  template <class C> static C* At(iplug::IGraphics* g, int idx)
  {
    return g && g->NControls() == kProductControls ? dynamic_cast<C*>(g->GetControl(idx)) : nullptr;
  }

  void FindControls(iplug::IGraphics* g)
  {
    const bool product = g && g->NControls() == kProductControls;
    resizer = product ? dynamic_cast<IBCornerResizerControlQM*>(g->GetCornerResizer()) : nullptr;
    for (int i = 0; i < 4; ++i)
      hidden[i] = At<IVParameterControlHiddenQM>(g, i);
    background = At<IBBitmapControlQM>(g, 4);
    // A bare rig's background draws nothing: an empty rectangle clips its bitmap away.
    if (mBare && background)
    {
      background->SetTargetAndDrawRECTs(iplug::IRECT());
      background = nullptr;
    }
    updateIcon = At<IBUpdateControlQM>(g, 6);
    dimBox = At<IVParameterControlQM>(g, 9);
    volumeKnob = At<IBKnobMultiControlQM>(g, 10);
    modeButton = At<IBPopupMenuQM>(g, 11);
    slopeButton = At<IBPopupMenuQM>(g, 12);
    for (int i = 0; i < 5; ++i)
      routeButton[i] = At<IBPopupMenuQM>(g, 23 + i);
    for (int k = 0; k < 4; ++k)
    {
      xoverKnob[k] = At<IBKnobMultiControlRangeQM>(g, 30 + 2 * k);
      xoverBox[k] = At<IVParameterControlRangeQM>(g, 31 + 2 * k);
    }
  }

  bool mBare;
};
