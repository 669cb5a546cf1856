#include "resources/Bitmaps.h"

#include "resources/Look.h"

#include <cmath>
#include <string>

namespace talvo::resources
{
using namespace look;

namespace
{
constexpr Color kBlack = Hex(0x000000);
constexpr Color kWhite = Hex(0xffffff);

double Radians(double degrees)
{
  return degrees * M_PI / 180.0;
}

// Knobs turn over 270 degrees: from 135 degrees (down-left, the minimum) through the top to 405
// degrees (down-right, the maximum), in cairo's angles (clockwise from the right).
constexpr double kKnobStart = 135.0;
constexpr double kKnobSweep = 270.0;

double KnobAngle(double value)
{
  return Radians(kKnobStart + kKnobSweep * value);
}

// Value of frame of a bitmap with frames frames, the inverse of the editor's choice of frame.
double FrameValue(int frame, int frames)
{
  return frames > 1 ? double(frame) / double(frames - 1) : 0.0;
}

// A raised button face; when on, it is lit in its colour. The small lamp at the top stays
// readable when the colour alone would not (dim lamps against a dark panel).
void LampFace(Painter& p, double x, double y, double w, double h, bool on, Color lit)
{
  p.FillRoundedRect(x, y + 1.0, w, h, 5.0, Hex(0x000000, 0.45));
  if (on)
    p.FillRoundedGradient(x, y, w, h, 5.0, Mix(lit, kWhite, 0.10), Mix(lit, kBlack, 0.18));
  else
    p.FillRoundedGradient(x, y, w, h, 5.0, kFaceTop, kFaceBottom);
  p.StrokeRoundedRect(x, y, w, h, 5.0, 1.0, on ? Mix(lit, kBlack, 0.6) : kFaceEdge);
  // A thin highlight along the top edge gives the face its lift.
  p.Line(x + 4.0, y + 1.5, x + w - 4.0, y + 1.5, 1.0, Hex(0xffffff, on ? 0.25 : 0.08));
  const double lampW = 20.0, lampH = 3.0;
  p.FillRoundedRect(x + (w - lampW) / 2.0, y + 6.0, lampW, lampH, 1.5,
                    on ? Mix(lit, kWhite, 0.75) : Mix(lit, kBlack, 0.62));
}

// A flat face for menus and text buttons.
void ButtonFace(Painter& p, double x, double y, double w, double h, double radius, bool raised)
{
  p.FillRoundedRect(x, y + 1.0, w, h, radius, Hex(0x000000, 0.35));
  if (raised)
    p.FillRoundedGradient(x, y, w, h, radius, Hex(0x3d4147), Hex(0x31343a));
  else
    p.FillRoundedGradient(x, y, w, h, radius, Hex(0x33363c), Hex(0x2a2d32));
  p.StrokeRoundedRect(x, y, w, h, radius, 1.0, kFaceEdge);
}

// A button showing the current entry of a menu, with the menu's arrow at the right.
void MenuBox(Painter& p, const BitmapArt& s, const std::string& text, double size)
{
  ButtonFace(p, 0.0, 0.0, s.width, s.height - 1.0, 4.0, true);
  const double arrow = s.height * 0.22;
  const double ax = s.width - 6.0 - arrow, ay = (s.height - 1.0) / 2.0;
  cairo_t* cr = p.Cr();
  cairo_move_to(cr, ax - arrow, ay - arrow / 2.0);
  cairo_line_to(cr, ax + arrow, ay - arrow / 2.0);
  cairo_line_to(cr, ax, ay + arrow / 2.0 + 0.5);
  cairo_close_path(cr);
  p.SetColor(kLabel);
  cairo_fill(cr);
  const double textRight = ax - arrow - 2.0;
  p.Text(text, Font::kVerdanaBold, size, textRight / 2.0 + 1.0, ay, Align::kCenter, kFaceText);
}

void DrawMenuButton(Painter& p, const BitmapArt& s, int frame)
{
  const bool hover = frame == 1;
  ButtonFace(p, 1.0, 1.0, s.width - 2.0, s.height - 3.0, 5.0, hover);
  const Color ink = hover ? kHeading : kLabel;
  for (int i = 0; i < 3; ++i)
  {
    const double y = 7.5 + 4.5 * i;
    p.Line(8.0, y, s.width - 8.0, y, 1.8, ink);
  }
}

void DrawUpdateIcon(Painter& p, const BitmapArt& s, int frame)
{
  const bool hover = frame == 1;
  ButtonFace(p, 1.0, 1.0, s.width - 2.0, s.height - 3.0, 5.0, hover);
  const Color ink = hover ? kHeading : kLabel;
  cairo_t* cr = p.Cr();
  const double cx = s.width / 2.0, cy = (s.height - 2.0) / 2.0 + 0.5, r = 6.0;
  // A circle of arrows: the open end at the top right carries the arrow head.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, Radians(-50.0), Radians(230.0));
  p.SetColor(ink);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  const double tipX = cx + r * std::cos(Radians(-50.0)), tipY = cy + r * std::sin(Radians(-50.0));
  cairo_move_to(cr, tipX + 3.2, tipY - 2.6);
  cairo_line_to(cr, tipX + 0.9, tipY + 3.0);
  cairo_line_to(cr, tipX - 3.6, tipY - 1.2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawResizer(Painter& p, const BitmapArt& s, int frame)
{
  const Color ink = frame == 1 ? kHeading : Hex(0x7d848c);
  const double e = s.width - 3.0;
  for (double d : {10.0, 6.5, 3.0})
    p.Line(e - d, e, e, e - d, 1.4, ink);
}

void DrawBypass(Painter& p, const BitmapArt& s, int frame)
{
  LampFace(p, 2.0, 10.0, s.width - 4.0, 40.0, frame == 1, kBypassOn);
}

void DrawDim(Painter& p, const BitmapArt& s, int frame)
{
  LampFace(p, 3.0, 5.0, s.width - 6.0, 40.0, frame == 1, kDimOn);
}

void DrawMute(Painter& p, const BitmapArt&, int frame)
{
  LampFace(p, kBandFaceX, kBandFaceY, kBandFaceWidth, kBandFaceHeight, frame == 1, kMuteOn);
}

void DrawSolo(Painter& p, const BitmapArt&, int frame)
{
  LampFace(p, kBandFaceX, kBandFaceY, kBandFaceWidth, kBandFaceHeight, frame == 1, kSoloOn);
}

// A knob: the track of its 270 degrees, the part up to the pointer lit (from the centre for a
// knob whose middle is its rest), the cap and the pointer.
void Knob(Painter& p, double cx, double cy, double trackR, double capR, double width, double value,
          bool fromCentre)
{
  cairo_t* cr = p.Cr();
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, width);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, trackR, KnobAngle(0.0), KnobAngle(1.0));
  p.SetColor(kGroove);
  cairo_stroke(cr);

  const double from = fromCentre ? KnobAngle(0.5) : KnobAngle(0.0);
  const double to = KnobAngle(value);
  if (std::fabs(to - from) > 1e-9)
  {
    cairo_new_sub_path(cr);
    if (to > from)
      cairo_arc(cr, cx, cy, trackR, from, to);
    else
      cairo_arc_negative(cr, cx, cy, trackR, from, to);
    p.SetColor(kAccent);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  }

  p.FillCircle(cx, cy + 1.5, capR + 0.5, Hex(0x000000, 0.5));
  cairo_pattern_t* shade = cairo_pattern_create_linear(0.0, cy - capR, 0.0, cy + capR);
  cairo_pattern_add_color_stop_rgb(shade, 0.0, 0x50 / 255.0, 0x55 / 255.0, 0x5c / 255.0);
  cairo_pattern_add_color_stop_rgb(shade, 1.0, 0x2b / 255.0, 0x2e / 255.0, 0x33 / 255.0);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, capR, 0.0, 2.0 * M_PI);
  cairo_set_source(cr, shade);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(shade);
  p.SetColor(kFaceEdge);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);

  const double a = KnobAngle(value);
  p.Line(cx + capR * 0.30 * std::cos(a), cy + capR * 0.30 * std::sin(a), cx + capR * 0.82 * std::cos(a),
         cy + capR * 0.82 * std::sin(a), capR > 25.0 ? 3.0 : 2.4, Hex(0xf0f3f6));
}

void DrawXOverKnob(Painter& p, const BitmapArt& s, int frame)
{
  Knob(p, s.width / 2.0, s.height / 2.0, 26.0, 19.0, 3.0, FrameValue(frame, s.frames), false);
}

void DrawVolumeKnob(Painter& p, const BitmapArt& s, int frame)
{
  const double cx = s.width / 2.0, cy = 48.0;
  // Scale marks at -24, -12, 0, +12 and +24 dB.
  for (int i = 0; i < 5; ++i)
  {
    const double a = KnobAngle(i / 4.0);
    p.Line(cx + 42.5 * std::cos(a), cy + 42.5 * std::sin(a), cx + 45.5 * std::cos(a), cy + 45.5 * std::sin(a),
           1.2, kLabel);
  }
  Knob(p, cx, cy, 38.0, 29.0, 4.0, FrameValue(frame, s.frames), true);
}

// Display texts of the enumerated parameters, in value order.
const char* const kProcessingModes[] = {"Stereo", "Left", "Right", "Mid/Sum", "Side/Diff", "MultiChannel"};
const char* const kFilterSlopes[] = {"24 dB/Oct", "48 dB/Oct"};
const char* const kRoutes[] = {"0: 1-2", "1: 3-4", "2: 5-6", "3: 7-8", "4: 9-10"};
const char* const kPlacements[] = {"Off", "Center", "Left", "Right"};

void DrawProcessingMode(Painter& p, const BitmapArt& s, int frame)
{
  MenuBox(p, s, kProcessingModes[frame], 11.0);
}

void DrawFilterSlope(Painter& p, const BitmapArt& s, int frame)
{
  MenuBox(p, s, kFilterSlopes[frame], 11.0);
}

void DrawRoute(Painter& p, const BitmapArt& s, int frame)
{
  MenuBox(p, s, kRoutes[frame], 9.5);
}

// The placement switch steps through its values on each click; the dots show where it stands.
void DrawPlacement(Painter& p, const BitmapArt& s, int frame)
{
  // The face leaves two pixels at the top, apart from the route buttons right above.
  ButtonFace(p, 0.0, 2.0, s.width, s.height - 3.0, 4.0, true);
  const double cy = 2.0 + (s.height - 3.0) / 2.0;
  for (int i = 0; i < s.frames; ++i)
    p.FillCircle(s.width - 24.0 + 5.5 * i, cy, 1.6, i == frame ? kAccent : Hex(0x1a1c1f));
  p.Text(kPlacements[frame], Font::kVerdanaBold, 10.0, (s.width - 26.0) / 2.0 + 2.0, cy, Align::kCenter,
         frame == 0 ? kFaceTextDim : kFaceText);
}

void MonitorButton(Painter& p, const BitmapArt& s, int frame, const char* letter)
{
  const bool on = frame == 1;
  const double inset = 3.0, w = s.width - 2.0 * inset, h = s.height - 2.0 * inset;
  p.FillRoundedRect(inset, inset + 1.0, w, h, 6.0, Hex(0x000000, 0.45));
  if (on)
    p.FillRoundedGradient(inset, inset, w, h, 6.0, Mix(kAccent, kWhite, 0.08), Mix(kAccent, kBlack, 0.2));
  else
    p.FillRoundedGradient(inset, inset, w, h, 6.0, kFaceTop, kFaceBottom);
  p.StrokeRoundedRect(inset, inset, w, h, 6.0, 1.0, on ? Mix(kAccent, kBlack, 0.6) : kFaceEdge);
  p.Text(letter, Font::kVerdanaBold, 20.0, s.width / 2.0, s.height / 2.0, Align::kCenter,
         on ? Hex(0x0f1a22) : kFaceText);
}

void DrawL(Painter& p, const BitmapArt& s, int frame)
{
  MonitorButton(p, s, frame, "L");
}
void DrawR(Painter& p, const BitmapArt& s, int frame)
{
  MonitorButton(p, s, frame, "R");
}
void DrawM(Painter& p, const BitmapArt& s, int frame)
{
  MonitorButton(p, s, frame, "M");
}
void DrawS(Painter& p, const BitmapArt& s, int frame)
{
  MonitorButton(p, s, frame, "S");
}

// A small slide switch: the thumb at the left is off, at the right on.
void DrawSlideSwitch(Painter& p, const BitmapArt& s, int frame)
{
  const bool on = frame == 1;
  const double h = s.height - 4.0, w = s.width - 2.0, r = h / 2.0;
  p.FillRoundedRect(1.0, 2.0, w, h, r, on ? Mix(kSwitchOn, kBlack, 0.1) : kGroove);
  p.StrokeRoundedRect(1.0, 2.0, w, h, r, 1.0, on ? Mix(kSwitchOn, kBlack, 0.55) : Hex(0x0b0c0e));
  const double cx = on ? 1.0 + w - r : 1.0 + r, cy = 2.0 + r;
  p.FillCircle(cx, cy + 0.8, r - 1.5, Hex(0x000000, 0.4));
  p.FillCircle(cx, cy, r - 2.0, on ? Hex(0xf2f5f7) : Hex(0x9aa1a9));
}

const std::vector<BitmapArt> kBitmaps = {
    {"background", kEditorWidth, kEditorHeight, 1, DrawBackground},
    {"button_resize", kResizerSize, kResizerSize, 2, DrawResizer},
    {"pluginmenu", kMenuSize, kMenuSize, 2, DrawMenuButton},
    {"iconupdateavailable", kMenuSize, kMenuSize, 2, DrawUpdateIcon},
    {"bypass", kBypassWidth, kBypassHeight, 2, DrawBypass},
    {"dim", kDimWidth, kDimHeight, 2, DrawDim},
    {"knob_vol", kVolumeSize, kVolumeSize, 31, DrawVolumeKnob},
    {"knob_xover1", kXOverSize, kXOverSize, 51, DrawXOverKnob},
    {"chmode", kModeWidth, kModeHeight, 6, DrawProcessingMode},
    {"slopes", kModeWidth, kModeHeight, 2, DrawFilterSlope},
    {"chbutton", kRouteWidth, kRouteHeight, 5, DrawRoute},
    {"monitorcenter", kPlacementWidth, kPlacementHeight, 4, DrawPlacement},
    {"lfmute", kBandWidth, kBandHeight, 2, DrawMute},
    {"lmfmute", kBandWidth, kBandHeight, 2, DrawMute},
    {"mfmute", kBandWidth, kBandHeight, 2, DrawMute},
    {"hmfmute", kBandWidth, kBandHeight, 2, DrawMute},
    {"hfmute", kBandWidth, kBandHeight, 2, DrawMute},
    {"lfsolo", kBandWidth, kBandHeight, 2, DrawSolo},
    {"lmfsolo", kBandWidth, kBandHeight, 2, DrawSolo},
    {"mfsolo", kBandWidth, kBandHeight, 2, DrawSolo},
    {"hmfsolo", kBandWidth, kBandHeight, 2, DrawSolo},
    {"hfsolo", kBandWidth, kBandHeight, 2, DrawSolo},
    {"L", kMonitorButtonSize, kMonitorButtonSize, 2, DrawL},
    {"R", kMonitorButtonSize, kMonitorButtonSize, 2, DrawR},
    {"M", kMonitorButtonSize, kMonitorButtonSize, 2, DrawM},
    {"S", kMonitorButtonSize, kMonitorButtonSize, 2, DrawS},
    {"lr_switch", kSwitchWidth, kSwitchHeight, 2, DrawSlideSwitch},
};
} // namespace

const std::vector<BitmapArt>& EditorBitmaps()
{
  return kBitmaps;
}
} // namespace talvo::resources
