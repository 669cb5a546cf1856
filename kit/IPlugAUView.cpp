/*
 * Serves the host's view requests. Each C entry point takes the host's instance pointer, finds the
 * IPlugAU at a fixed offset inside it, and runs the matching IPlugAUView method inside Guard, so
 * no exception crosses into C. Every request except Idle first checks, through ViewAvailable, that
 * the plug-in has a UI and that the call is on the main thread. OpenView creates the editor on the
 * given parent window or headless; the size, event, pixel and menu requests then work on that
 * editor and report ViewNotOpen until it exists. Host events are validated and then turned into
 * the editor's mouse and key calls.
 */
#include "kit/IPlugAUView.h"

#include "kit/IGraphicsLinux.h"
#include "kit/IGraphicsOverlays.h"
#include "kit/IPlugAU.h"

#include <cmath>
#include <cstdint>

namespace iplug
{
namespace
{
// The parent id arrives as 64 bits and is cast to uintptr_t for OpenEditor; this assertion makes
// that cast lossless.
static_assert(sizeof(uintptr_t) == sizeof(uint64_t), "a window id travels as a 64-bit word");

// X11 resource ids are 29 bits; anything wider cannot name a window.
constexpr uint64_t kMaxWindowId = 0x1FFFFFFFu;

// An event carrying any bit outside these five is refused.
constexpr uint32_t kAllModifiers = kTalvoViewModifier_Left | kTalvoViewModifier_Right |
                                   kTalvoViewModifier_Shift | kTalvoViewModifier_Control |
                                   kTalvoViewModifier_Alt;

// The checks every view request makes first, in this order.
TalvoStatus ViewAvailable(const IPlugAU& plug)
{
  // A plug-in without an editor reports NoEditor even when called off the main thread, since that
  // check comes first.
  if (!plug.HasUI())
    return kTalvoErr_NoEditor;
  if (!plug.IsMainThread())
    return kTalvoErr_NotMainThread;
  return kTalvoNoErr;
}

// Either pointer may be null, and only the ones given are written.
void StoreSize(const IGraphics& ui, uint32_t* outW, uint32_t* outH)
{
  if (outW)
    *outW = static_cast<uint32_t>(ui.WindowWidth());
  if (outH)
    *outH = static_cast<uint32_t>(ui.WindowHeight());
}

bool EventIsValid(const TalvoViewEvent& e)
{
  // The range check treats every type from MouseMove to KeyUp as known; unknown modifier bits also
  // fail the event.
  if (e.type < kTalvoViewEvent_MouseMove || e.type > kTalvoViewEvent_KeyUp || (e.modifiers & ~kAllModifiers))
    return false;
  // Every coordinate must be finite, even those the event's type does not use.
  for (float v : {e.x, e.y, e.dx, e.dy, e.delta})
    if (!std::isfinite(v))
      return false;
  const bool button = (e.modifiers & (kTalvoViewModifier_Left | kTalvoViewModifier_Right)) != 0;
  // Button events need the left or right bit, key events need a nonzero keysym, and the remaining
  // types pass: a MouseDown with only Shift set is refused.
  switch (e.type)
  {
  case kTalvoViewEvent_MouseDown:
  case kTalvoViewEvent_MouseUp:
  case kTalvoViewEvent_MouseDrag:
  case kTalvoViewEvent_DoubleClick:
    return button;
  case kTalvoViewEvent_KeyDown:
  case kTalvoViewEvent_KeyUp:
    return e.keysym != 0;
  default:
    return true;
  }
}

IMouseMod MouseModOf(uint32_t m)
{
  return IMouseMod((m & kTalvoViewModifier_Left) != 0, (m & kTalvoViewModifier_Right) != 0,
                   (m & kTalvoViewModifier_Shift) != 0, (m & kTalvoViewModifier_Control) != 0,
                   (m & kTalvoViewModifier_Alt) != 0);
}

IPlugAU& PlugOf(void* self)
{
  // self points at the instance storage; the plug-in object sits kTalvoInstanceStorageOffset bytes
  // into it.
  return *reinterpret_cast<IPlugAU*>(static_cast<uint8_t*>(self) + kTalvoInstanceStorageOffset);
}

// Nothing may leave a handler as an exception: the caller is C.
template <typename Call> TalvoStatus Guard(void* self, Call call) noexcept
{
  // A null instance is refused before any address is computed from it.
  if (!self)
    return kTalvoErr_NullPointer;
  try
  {
    return call(PlugOf(self));
  }
  catch (...)
  {
    // Any exception, whatever its type, becomes kTalvoErr_Internal.
    return kTalvoErr_Internal;
  }
}
} // namespace

// Unlike the other requests, this one needs no editor: the tick runs whenever the call comes on
// the main thread.
TalvoStatus IPlugAUView::Idle(IPlugAU& plug)
{
  if (!plug.IsMainThread())
    return kTalvoErr_NotMainThread;
  plug.OnTimerTick();
  return kTalvoNoErr;
}

TalvoStatus IPlugAUView::OpenView(IPlugAU& plug, uint64_t parentWindow, uint32_t* outPixelWidth,
                                  uint32_t* outPixelHeight)
{
  if (const TalvoStatus status = ViewAvailable(plug))
    return status;
  IGraphics* ui = plug.GetUI();
  // An editor that is already open is kept and its size reported; parentWindow is then not looked
  // at.
  if (!ui)
  {
    if (parentWindow > kMaxWindowId)
      return kTalvoErr_InvalidParentWindow;
    ui = plug.OpenEditor(static_cast<uintptr_t>(parentWindow));
    if (!ui)
      return kTalvoErr_Internal;
    // The kit falls back to headless when the parent cannot be used; the host asked for a window.
    const auto* linuxUI = dynamic_cast<const IGraphicsLinux*>(ui);
    // Parent 0 asks for no window, so a headless editor is accepted then. For a real parent the
    // editor is closed again, so no editor stays open after the refusal.
    if (parentWindow != 0 && (!linuxUI || linuxUI->IsHeadless()))
    {
      plug.CloseEditor();
      return kTalvoErr_InvalidParentWindow;
    }
  }
  StoreSize(*ui, outPixelWidth, outPixelHeight);
  return kTalvoNoErr;
}

TalvoStatus IPlugAUView::CloseView(IPlugAU& plug)
{
  if (const TalvoStatus status = ViewAvailable(plug))
    return status;
  plug.CloseEditor();
  return kTalvoNoErr;
}

TalvoStatus IPlugAUView::GetViewSize(IPlugAU& plug, uint32_t* outPixelWidth, uint32_t* outPixelHeight)
{
  if (const TalvoStatus status = ViewAvailable(plug))
    return status;
  // Unlike OpenView, both out pointers are required here.
  if (!outPixelWidth || !outPixelHeight)
    return kTalvoErr_NullPointer;
  const IGraphics* ui = plug.GetUI();
  if (!ui)
    return kTalvoErr_ViewNotOpen;
  StoreSize(*ui, outPixelWidth, outPixelHeight);
  return kTalvoNoErr;
}

TalvoStatus IPlugAUView::ViewEvent(IPlugAU& plug, const TalvoViewEvent* event)
{
  if (const TalvoStatus status = ViewAvailable(plug))
    return status;
  if (!event)
    return kTalvoErr_NullPointer;
  IGraphics* ui = plug.GetUI();
  if (!ui)
    return kTalvoErr_ViewNotOpen;
  // Copied once, so validation and dispatch see the same values even if the host's struct changes
  // meanwhile.
  const TalvoViewEvent e = *event;
  if (!EventIsValid(e))
    return kTalvoErr_InvalidViewEvent;
  const IMouseMod mod = MouseModOf(e.modifiers);
  switch (e.type)
  {
  case kTalvoViewEvent_MouseMove:
    ui->OnMouseOver(e.x, e.y, mod);
    break;
  case kTalvoViewEvent_MouseDown:
    ui->OnMouseDown(e.x, e.y, mod);
    break;
  case kTalvoViewEvent_MouseUp:
    ui->OnMouseUp(e.x, e.y, mod);
    break;
  case kTalvoViewEvent_MouseDrag:
    ui->OnMouseDrag(e.x, e.y, e.dx, e.dy, mod);
    break;
  case kTalvoViewEvent_DoubleClick:
    ui->OnMouseDblClick(e.x, e.y, mod);
    break;
  case kTalvoViewEvent_MouseWheel:
    ui->OnMouseWheel(e.x, e.y, mod, e.delta);
    break;
  case kTalvoViewEvent_MouseOut:
    ui->OnMouseOut();
    break;
  case kTalvoViewEvent_KeyDown:
  case kTalvoViewEvent_KeyUp:
  {
    // The key text and code as the window would give them for this keysym.
    unsigned state = 0;
    // Only modifier bits reach the key state, mapped to the window's shift, control and alt masks;
    // mouse buttons play no part.
    if (mod.S)
      state |= IGraphicsLinux::kShiftMask;
    if (mod.C)
      state |= IGraphicsLinux::kControlMask;
    if (mod.A)
      state |= IGraphicsLinux::kAltMask;
    const IKeyPress key = IGraphicsLinux::MakeKeyPress(e.keysym, state);
    if (e.type == kTalvoViewEvent_KeyDown)
      ui->OnKeyDown(e.x, e.y, key);
    else
      ui->OnKeyUp(e.x, e.y, key);
    break;
  }
  default:
    break;
  }
  return kTalvoNoErr;
}

TalvoStatus IPlugAUView::ReadViewPixels(IPlugAU& plug, uint32_t* outPixels, uint32_t capacity,
                                        uint32_t* outPixelWidth, uint32_t* outPixelHeight)
{
  if (const TalvoStatus status = ViewAvailable(plug))
    return status;
  if (!outPixelWidth || !outPixelHeight)
    return kTalvoErr_NullPointer;
  IGraphics* ui = plug.GetUI();
  if (!ui)
    return kTalvoErr_ViewNotOpen;
  // The size is reported before any pixels, so a call with null outPixels only learns the size.
  const int w = ui->WindowWidth();
  const int h = ui->WindowHeight();
  *outPixelWidth = static_cast<uint32_t>(w);
  *outPixelHeight = static_cast<uint32_t>(h);
  if (!outPixels)
    return kTalvoNoErr;
  // capacity counts pixels, not bytes, and the product is computed in 64 bits so it cannot
  // overflow: a 300 by 200 window needs 60000.
  if (static_cast<uint64_t>(capacity) < static_cast<uint64_t>(w) * static_cast<uint64_t>(h))
    return kTalvoErr_InvalidPropertySize;
  // A window shows what the last tick drew and presented; drawing here would keep those pixels
  // from the window. Headless, the host's read is the only presentation there is.
  const auto* linuxUI = dynamic_cast<const IGraphicsLinux*>(ui);
  if (!linuxUI || linuxUI->IsHeadless())
    ui->Draw();
  // Row-major, one pixel per word: pixel (x, y) lands at index y * w + x.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      outPixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          ui->GetPixel(x, y);
  return kTalvoNoErr;
}

TalvoStatus IPlugAUView::FindViewMenuItem(IPlugAU& plug, const char* text, float* outX, float* outY)
{
  if (const TalvoStatus status = ViewAvailable(plug))
    return status;
  if (!text || !outX || !outY)
    return kTalvoErr_NullPointer;
  const IGraphics* ui = plug.GetUI();
  if (!ui)
    return kTalvoErr_ViewNotOpen;
  const IPopupMenuControl* menu = ui->GetPopupMenuControl();
  IRECT item;
  // Having no popup menu at all reports the same as an item that was not found.
  if (!menu || !menu->FindItem(text, item))
    return kTalvoErr_NoSuchMenuItem;
  *outX = item.MW();
  *outY = item.MH();
  return kTalvoNoErr;
}

// Each entry point forwards through Guard, which handles a null self and catches exceptions. The
// lambdas capture the arguments by reference and run before Guard returns.
TalvoStatus IPlugAUViewMethods::Idle(void* self)
{
  return Guard(self, [](IPlugAU& plug) { return IPlugAUView::Idle(plug); });
}

TalvoStatus IPlugAUViewMethods::OpenView(void* self, uint64_t parentWindow, uint32_t* outPixelWidth,
                                         uint32_t* outPixelHeight)
{
  return Guard(self, [&](IPlugAU& plug)
               { return IPlugAUView::OpenView(plug, parentWindow, outPixelWidth, outPixelHeight); });
}

TalvoStatus IPlugAUViewMethods::CloseView(void* self)
{
  return Guard(self, [](IPlugAU& plug) { return IPlugAUView::CloseView(plug); });
}

TalvoStatus IPlugAUViewMethods::GetViewSize(void* self, uint32_t* outPixelWidth, uint32_t* outPixelHeight)
{
  return Guard(self,
               [&](IPlugAU& plug) { return IPlugAUView::GetViewSize(plug, outPixelWidth, outPixelHeight); });
}

TalvoStatus IPlugAUViewMethods::ViewEvent(void* self, const TalvoViewEvent* event)
{
  return Guard(self, [&](IPlugAU& plug) { return IPlugAUView::ViewEvent(plug, event); });
}

TalvoStatus IPlugAUViewMethods::ReadViewPixels(void* self, uint32_t* outPixels, uint32_t capacity,
                                               uint32_t* outPixelWidth, uint32_t* outPixelHeight)
{
  return Guard(self,
               [&](IPlugAU& plug) {
                 return IPlugAUView::ReadViewPixels(plug, outPixels, capacity, outPixelWidth, outPixelHeight);
               });
}

TalvoStatus IPlugAUViewMethods::FindViewMenuItem(void* self, const char* text, float* outX, float* outY)
{
  return Guard(self, [&](IPlugAU& plug) { return IPlugAUView::FindViewMenuItem(plug, text, outX, outY); });
}
} // namespace iplug
