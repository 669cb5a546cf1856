#include "resources/Bitmaps.h"

#include "resources/Look.h"

#include <string>

namespace talvo::resources
{
using namespace look;

namespace
{
const char* const kBandNames[5] = {"LF", "LMF", "MF", "HMF", "HF"};

constexpr double kLabelSize = 11.0;
constexpr double kBandNameSize = 11.0;

void Label(Painter& p, const std::string& text, double x, double cy, Align align = Align::kCenter)
{
  p.Text(text, Font::kRoboto, kLabelSize, x, cy, align, kLabel);
}

// The light field a value box draws its dark text on, sunk into the panel.
void ValueField(Painter& p, double l, double t, double r, double b)
{
  p.FillRoundedRect(l - 1.0, t - 1.0, r - l + 2.0, b - t + 2.0, 4.0, kFieldEdge);
  p.FillRoundedGradient(l, t, r - l, b - t, 3.0, Mix(kField, Hex(0x000000), 0.12), kField);
}

void Panel(Painter& p)
{
  cairo_t* cr = p.Cr();
  cairo_pattern_t* shade = cairo_pattern_create_linear(0.0, 0.0, 0.0, kEditorHeight);
  cairo_pattern_add_color_stop_rgb(shade, 0.0, kPanelTop.r, kPanelTop.g, kPanelTop.b);
  cairo_pattern_add_color_stop_rgb(shade, 1.0, kPanelBottom.r, kPanelBottom.g, kPanelBottom.b);
  cairo_rectangle(cr, 0.0, 0.0, kEditorWidth, kEditorHeight);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
}

// The crossover row: product name, menu buttons' place, the four knobs with their labels above
// and their value fields below, and the bypass switch.
void CrossoverRow(Painter& p)
{
  p.Text("TALVO", Font::kVerdanaBold, 17.0, kMenuX + 1.0, kXOverY + kXOverSize / 2.0, Align::kLeft, kHeading);
  for (int i = 0; i < 4; ++i)
  {
    const double cx = kXOverX[i] + kXOverSize / 2.0;
    Label(p, "XOver " + std::to_string(i + 1), cx, 16.0);
    ValueField(p, kXOverX[i], kXOverValT, kXOverX[i] + kXOverValWidth, kXOverValB);
  }
  Label(p, "Bypass", kBypassX + kBypassWidth / 2.0, 16.0);
}

// The band matrix: one column per band with its name over its mute and its solo switch, the row
// names at the left.
void BandColumns(Painter& p)
{
  for (int band = 0; band < 5; ++band)
  {
    const double cx = kBandX[band] + kBandWidth / 2.0;
    // The column ends just under the route button: the placement switch follows 4 pixels below.
    const double top = kMuteY - 5.0, bottom = kRouteY + kRouteHeight + 1.0;
    p.FillRoundedRect(kBandX[band] + 5.0, top, kBandWidth - 10.0, bottom - top, 6.0, kBandColumn);
    const double nameY = kBandFaceY / 2.0;
    p.Text(kBandNames[band], Font::kVerdanaBold, kBandNameSize, cx, kMuteY + nameY, Align::kCenter, kHeading);
    p.Text(kBandNames[band], Font::kVerdanaBold, kBandNameSize, cx, kSoloY + nameY, Align::kCenter, kHeading);
  }
  const double right = kBandX[0] + 2.0;
  const double faceMiddle = kBandFaceY + kBandFaceHeight / 2.0;
  Label(p, "Mute", right, kMuteY + faceMiddle, Align::kRight);
  Label(p, "Solo", right, kSoloY + faceMiddle, Align::kRight);
  Label(p, "Routing", right, kRouteY + kRouteHeight / 2.0, Align::kRight);
}

// The lower part: processing mode and slope at the left, the monitor block, the output knob with
// swap and side chain, dim at the right.
void LowerRow(Painter& p)
{
  const double modeX = kModeX + kModeWidth / 2.0;
  Label(p, "Processing", modeX, kModeY - 11.0);
  Label(p, "Slope", modeX, kSlopeY - 11.0);

  Label(p, "Monitor", (kMonitorL + kMonitorR) / 2.0, kMonitorB + 11.0);

  Label(p, "Swap", kSwapX + kSwitchWidth + 3.0, kSwapY + kSwitchHeight / 2.0, Align::kLeft);
  Label(p, "Output", kVolumeX + kVolumeSize / 2.0, kVolumeY + kVolumeSize - 7.0);
  Label(p, "Side chain", kSideChainMonitorX + kSwitchWidth + 6.0, kSideChainY + kSwitchHeight / 2.0,
        Align::kLeft);
  // The two side-chain switches: one takes the side chain in, the other listens to it.
  const double under = kSideChainY + kSwitchHeight + 8.0;
  p.Text("on", Font::kRoboto, 9.5, kSideChainX + kSwitchWidth / 2.0, under, Align::kCenter, kLabel);
  p.Text("listen", Font::kRoboto, 9.5, kSideChainMonitorX + kSwitchWidth / 2.0, under, Align::kCenter,
         kLabel);

  Label(p, "Dim", kDimX + kDimWidth / 2.0, kDimY - 9.0);
  ValueField(p, kDimValL, kDimValT, kDimValR, kDimValB);
  Label(p, "dB", kDimValR + 5.0, (kDimValT + kDimValB) / 2.0, Align::kLeft);
}
} // namespace

void DrawBackground(Painter& p, const BitmapArt&, int)
{
  Panel(p);
  CrossoverRow(p);
  BandColumns(p);
  LowerRow(p);
}
} // namespace talvo::resources
