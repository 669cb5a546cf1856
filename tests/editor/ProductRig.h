#pragma once

#include "editor/IControlsQM.h"
#include "kit/IGraphicsLinux.h"
#include "kit/IGraphicsOverlays.h"
#include "tests/core/HostRecorder.h"
#include "tests/kit/TestResources.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A plug-in with an editor opened the kit's way on the product's own bitmaps and fonts (as the
// build writes them beside the bundle), holding the maker's controls at the product's places and
// with the arguments the product gives them: overlays, mouse-over, the corner resizer (scale tags
// only), the scale limits of "GUI Scale", the key handler, then
//
//   hidden controls on kGUIScale, kToggleTooltips, kEnableKeyboardControl, kOnlineUpdateCheck
//   background (unless bare), update icon, bypass and dim switches, "Dim val" box, volume knob,
//   processing-mode and slope buttons, the ten band switches (tags 5..14), the five route
//   buttons, placement switch, monitor-mode group, the four crossover knobs and value boxes,
//   swap, side-chain and monitor-side-chain switches
//
// and the controls' states applied. A bare rig has no background, so that what a control draws
// lies on transparent pixels and can be compared exactly. Tests add controls of their own with
// Attach.

// Records every handler call with its source and the parameter's value at that moment.
class ControlsTALVO : public TALVO
{
public:
  struct Call
  {
    int idx;
    EParamChangeSource source;
    double value;
  };

  ControlsTALVO() : TALVO(MakeTALVOInstanceInfo()) {}

  void OnParamChange(int paramIdx, EParamChangeSource source, int sampleOffset) override
  {
    const IParam* param = GetParam(paramIdx);
    mCalls.push_back({paramIdx, source, param ? param->Value() : 0.0});
    if (mOnCall)
      mOnCall(paramIdx);
    TALVO::OnParamChange(paramIdx, source, sampleOffset);
  }
  using TALVO::OnParamChange;

  // The calls for idx, each from the editor (kSourceUI).
  std::vector<double> ValuesFromUI(int idx) const
  {
    std::vector<double> values;
    for (const Call& c : mCalls)
      if (c.idx == idx && c.source == kSourceUI)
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
  std::function<void(int)> mOnCall;
};

namespace product
{
inline const char* ResourceFolder()
{
  return TALVO_RESOURCES_DIR;
}

// The product's text styles.
inline iplug::IText DimValueStyle()
{
  return iplug::IText(16.0f, iplug::IColor(255, 64, 63, 65), "Verdana Bold");
}
inline iplug::IText VolumeStyle()
{
  return iplug::IText(16.0f, iplug::IColor(255, 255, 255, 255), "Verdana Bold");
}
inline iplug::IText CrossoverStyle()
{
  return iplug::IText(14.0f, iplug::IColor(255, 64, 63, 65), "Verdana Bold");
}

constexpr int kXOverX[4] = {104, 197, 290, 383};
const iplug::IRECT kDimValRect(430, 445, 488, 465);
inline iplug::IRECT XOverBoxRect(int k)
{
  const float x = static_cast<float>(kXOverX[k]);
  return iplug::IRECT(x, 99, x + 60, 119);
}
// Route button i (0..4) at x.
constexpr int kRouteX[5] = {57, 151, 245, 339, 433};
} // namespace product

class ProductRig
{
public:
  explicit ProductRig(bool bare = false, float scale = 1.0f) : host(plug), mBare(bare)
  {
    plug.SetMakeGraphicsFunc(
        [this, scale]
        {
          auto* g = new iplug::IGraphicsLinux(plug, kEditorWidth, kEditorHeight, 60, scale);
          g->SetBundleID("com.Quillmarsh.audiounit.TALVO");
          g->SetSharedResourcesSubPath("TALVO");
          g->SetResourcePath(product::ResourceFolder());
          return g;
        });
    plug.SetLayoutFunc([this](iplug::IGraphics* g) { Layout(g); });
    ui = static_cast<iplug::IGraphicsLinux*>(plug.OpenEditor());
  }

  // A control of the test's own, attached on top of the others.
  template <class C> C* Attach(C* control, int tag = iplug::kNoTag)
  {
    return static_cast<C*>(ui->AttachControl(control, tag));
  }
  iplug::IBitmap Bitmap(const char* name, int frames) const { return ui->LoadBitmap(name, frames); }

  // A host's change on a thread of its own, as the kit's wrapper makes it, then the timer tick
  // that brings the deferred editor steps to the main thread.
  void HostSets(int paramIdx, double value)
  {
    std::thread hostThread(
        [this, paramIdx, value]
        {
          plug.GetParam(paramIdx)->Set(value);
          plug.SendParameterValueFromAPI(paramIdx, value, false);
          plug.OnParamChange(paramIdx, kSourceHost, -1);
        });
    hostThread.join();
    plug.OnTimerTick();
  }

  void Forget()
  {
    plug.mCalls.clear();
    host.Clear();
  }

  // Mouse gestures through the context's event entries (logical units).
  void Click(float x, float y, const iplug::IMouseMod& mod = iplug::IMouseMod(true, false))
  {
    ui->OnMouseDown(x, y, mod);
    ui->OnMouseUp(x, y, mod);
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

  ControlsTALVO plug;
  HostRecorder host;
  iplug::IGraphicsLinux* ui = nullptr;

  IBCornerResizerControlQM* resizer = nullptr;
  IBBitmapControlQM* background = nullptr;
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
  void Layout(iplug::IGraphics* g)
  {
    using namespace iplug;
    if (g->NControls() != 0)
      return;
    g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g->LoadFont("Verdana Normal", "verdana.ttf");
    g->LoadFont("Verdana Bold", "verdanab.ttf");
    g->AttachTextEntryControl();
    g->AttachPopupMenuControl(IText(19.0f, IColor(255, 0, 0, 0), "Roboto-Regular", kAlignCenter, kVAlignTop),
                              IRECT());
    g->EnableMultiTouch(false);
    g->EnableMouseOver(true);
    resizer = new IBCornerResizerControlQM(
        IRECT(0, 0, static_cast<float>(g->Width()), static_cast<float>(g->Height())),
        g->LoadBitmap("button_resize.png", 2), -1, -1, kCmdGUIRescaled, kCmdResetGUIScale, 0.0f, 0.0f);
    g->AttachCornerResizer(resizer, kResizeScale, false);
    double lo = 0.0, hi = 0.0;
    plug.GetParam(kGUIScale)->GetRange(lo, hi);
    g->SetScaleConstraints(static_cast<float>(lo), static_cast<float>(hi));
    g->SetKeyHandlerFunc(KeyHandlerFunction(g));

    const int hiddenParams[4] = {kGUIScale, kToggleTooltips, kEnableKeyboardControl, kOnlineUpdateCheck};
    for (int i = 0; i < 4; ++i)
      hidden[i] = Add(g, new IVParameterControlHiddenQM(IRECT(0, 0, 0, 0), hiddenParams[i], nullptr));
    if (!mBare)
      background = Add(g, new IBBitmapControlQM(0, 0, g->LoadBitmap("background.png", 1)));
    updateIcon = Add(
        g, new IBUpdateControlQM(65, 95, g->LoadBitmap("iconupdateavailable.png", 2), kCmdCheckForUpdate));
    Add(g, new IBSwitchControlQM(461, 28, g->LoadBitmap("bypass.png", 2), kByPass));
    Add(g, new IBSwitchControlQM(424, 373, g->LoadBitmap("dim.png", 2), kDimOnOff));
    dimBox = Add(g, new IVParameterControlQM(product::kDimValRect, kDimVal, product::DimValueStyle(),
                                             kVertical, false, false, 4.0));
    volumeKnob = Add(g, new IBKnobMultiControlQM(300, 373, kOutputVolume, g->LoadBitmap("knob_vol.png", 31),
                                                 product::VolumeStyle(), IColor(128, 36, 36, 36), 10,
                                                 kVertical, false, true, true, 1, false, true, 4.0, 0.0f));
    modeButton = Add(g, new IBPopupMenuQM(47, 377, kProcessingMode, g->LoadBitmap("chmode.png", 6), false,
                                          nullptr, false, false));
    slopeButton = Add(g, new IBPopupMenuQM(47, 437, kFilterSlope, g->LoadBitmap("slopes.png", 2), false,
                                           nullptr, false, false));
    const char* bands[5] = {"lf", "lmf", "mf", "hmf", "hf"};
    const int bandX[5] = {43, 136, 229, 322, 415};
    for (int b = 0; b < 5; ++b)
      Add(g,
          new IBSwitchControlQM(static_cast<float>(bandX[b]), 132,
                                g->LoadBitmap((std::string(bands[b]) + "mute.png").c_str(), 2), kLFMute + b),
          kCtrlTagLFMute + b);
    for (int b = 0; b < 5; ++b)
      Add(g,
          new IBSwitchControlQM(static_cast<float>(bandX[b]), 230,
                                g->LoadBitmap((std::string(bands[b]) + "solo.png").c_str(), 2), kLFSolo + b),
          kCtrlTagLFSolo + b);
    const IBitmap route = g->LoadBitmap("chbutton.png", 5);
    for (int i = 0; i < 5; ++i)
      routeButton[i] = Add(
          g, new IBPopupMenuQM(product::kRouteX[i], 325, kCHRoute1 + i, route, false, nullptr, false, false));
    Add(g, new IBSwitchControlQM(179, 349, g->LoadBitmap("monitorcenter.png", 4), kMonitorPlacement));
    const IBitmap l = g->LoadBitmap("L.png", 2), r = g->LoadBitmap("R.png", 2), m = g->LoadBitmap("M.png", 2),
                  s = g->LoadBitmap("S.png", 2);
    Add(g, new IBRadioButtonsControl4(IRECT(179, 371, 284, 476), kMonitorMode, IRECT(179, 371, 231, 423), l,
                                      IRECT(232, 371, 284, 423), r, IRECT(179, 424, 231, 476), m,
                                      IRECT(232, 424, 284, 476), s, true));
    const IBitmap knob = g->LoadBitmap("knob_xover1.png", 51);
    for (int k = 0; k < 4; ++k)
    {
      const int own = kXOver1Freq + k;
      const int lower = k == 0 ? -1 : own - 1;
      const int upper = k == 3 ? -1 : own + 1;
      xoverKnob[k] =
          Add(g, new IBKnobMultiControlRangeQM(product::kXOverX[k], 28, own, knob, product::CrossoverStyle(),
                                               IColor(255, 0, 0, 0), 6, kVertical, true, false, false, 1,
                                               false, true, 16.0, 0.0f, own, lower, upper, 1.0));
      xoverBox[k] =
          Add(g, new IVParameterControlRangeQM(product::XOverBoxRect(k), own, product::CrossoverStyle(),
                                               kVertical, false, false, 16.0, own, lower, upper, 1.0));
    }
    const IBitmap lr = g->LoadBitmap("lr_switch.png", 2);
    Add(g, new IBSwitchControlQM(289, 360, lr, kSwapLeftRight));
    Add(g, new IBSwitchControlQM(320, 476, lr, kEnableSideChain));
    Add(g, new IBSwitchControlQM(352, 476, lr, kMonitorSideChain));
    plug.mControlsBuilt = true;
    plug.UpdateControlStates();
  }

  template <class C> static C* Add(iplug::IGraphics* g, C* control, int tag = iplug::kNoTag)
  {
    return static_cast<C*>(g->AttachControl(control, tag));
  }

  bool mBare;
};

// Draws what a test expects a control to draw: an optional fill, then a text in a style and a
// rectangle of its own; attached in a second context, its pixels are compared with the control's.
class TextProbe : public iplug::IControl
{
public:
  TextProbe(const iplug::IRECT& r, const iplug::IText& style, const char* text)
      : IControl(r), mStyle(style), mString(text)
  {
  }
  void Draw(iplug::IGraphics& g) override
  {
    if (mFill)
      g.FillRect(mFillColor, mFillRect);
    g.DrawText(mStyle, mString.c_str(), mTextRect.Empty() ? mRECT : mTextRect);
  }
  iplug::IText mStyle;
  std::string mString;
  bool mFill = false;
  iplug::IColor mFillColor;
  iplug::IRECT mFillRect;
  iplug::IRECT mTextRect;
};

// One frame of a product bitmap as drawn 1:1 onto transparent pixels at scale 1: the file's
// pixels, un-premultiplied as IGraphics::GetPixel gives them, row by row; only the part sub of the
// frame when it is given. Empty when the file cannot be read.
inline std::vector<uint32_t> ProductFrame(const char* file, int nFrames, int frame,
                                          iplug::IRECT sub = iplug::IRECT())
{
  std::vector<uint32_t> out;
  cairo_surface_t* s =
      cairo_image_surface_create_from_png((std::string(product::ResourceFolder()) + "/" + file).c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(s);
    return out;
  }
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s);
  const int h = cairo_image_surface_get_height(s) / nFrames;
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  if (sub.Empty())
    sub = iplug::IRECT(0, 0, static_cast<float>(w), static_cast<float>(h));
  for (int y = (frame - 1) * h + static_cast<int>(sub.T); y < (frame - 1) * h + static_cast<int>(sub.B); ++y)
    for (int x = static_cast<int>(sub.L); x < static_cast<int>(sub.R); ++x)
    {
      const uint32_t word =
          *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * x);
      const uint32_t a = word >> 24;
      if (a == 0)
      {
        out.push_back(0);
        continue;
      }
      auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      out.push_back((a << 24) | (un((word >> 16) & 0xFF) << 16) | (un((word >> 8) & 0xFF) << 8) |
                    un(word & 0xFF));
    }
  cairo_surface_destroy(s);
  return out;
}
