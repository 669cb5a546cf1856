#pragma once

#include "editor/EditorPieces.h"
#include "editor/IControlsQM.h"
#include "kit/IGraphicsLinux.h"
#include "kit/IGraphicsOverlays.h"
#include "tests/support/HostRecorder.h"
#include "tests/support/HostThread.h"
#include "tests/support/TestResources.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A plug-in with an editor opened the kit's way on the product's own bitmaps and fonts (as the
// build writes them beside the bundle), laid out by the plug-in's own layout
// (TALVO::LayoutPlugControls), with handles on the controls the tests work most: the resizer, the
// hidden controls, the update icon, the "Dim val" box, the volume knob, the processing-mode and
// slope buttons, the five route buttons, the four crossover knobs and value boxes. The plug-in's
// handler calls are recorded (ControlsTALVO). A bare rig's background draws nothing, so that what
// a control draws lies on transparent pixels and can be compared exactly. Tests add controls of
// their own with Attach.

// Records every handler call with its source and the parameter's value at that moment.
class ControlsTALVO : public TALVO
{
public:
  struct Call
  {
    int idx;
    iplug::EParamChangeSource source;
    double value;
  };

  ControlsTALVO() : TALVO(MakeTALVOInstanceInfo(), MakeEditorPieces()) {}

  void OnParamChange(int paramIdx, iplug::EParamChangeSource source, int sampleOffset) override
  {
    const iplug::IParam* param = GetParam(paramIdx);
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
    talvo_test::HostSetsOnItsThread(plug, paramIdx, value);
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
  // The plug-in's own layout, then the rig's handles on its controls by their places in the list.
  void Layout(iplug::IGraphics* g)
  {
    plug.LayoutPlugControls(g);
    if (g->NControls() != kLayoutControls)
      return;
    resizer = dynamic_cast<IBCornerResizerControlQM*>(g->GetCornerResizer());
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

  template <class C> static C* At(iplug::IGraphics* g, int idx)
  {
    return dynamic_cast<C*>(g->GetControl(idx));
  }

  static constexpr int kLayoutControls = 41;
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
