#pragma once

#include "resources/Painter.h"

// The editor's look: its colours, the size of one frame of every bitmap, and the places of the
// controls that the background draws around. The editor lays its bitmap controls out by their
// top-left corner and takes their size from one frame, so the frame sizes here decide the controls'
// rectangles; they are chosen so that neighbours do not cover each other's visible parts.
namespace talvo::resources::look
{
// Logical size of the editor.
constexpr int kEditorWidth = 548;
constexpr int kEditorHeight = 520;

// One frame of each bitmap, in logical pixels.
constexpr int kMenuSize = 26;                               // pluginmenu, iconupdateavailable
constexpr int kResizerSize = 16;                            // button_resize: a square in the corner
constexpr int kBypassWidth = 68, kBypassHeight = 60;        // bypass
constexpr int kDimWidth = 70, kDimHeight = 52;              // dim
constexpr int kVolumeSize = 100;                            // knob_vol
constexpr int kXOverSize = 60;                              // knob_xover1
constexpr int kModeWidth = 110, kModeHeight = 26;           // chmode, slopes
constexpr int kRouteWidth = 62, kRouteHeight = 20;          // chbutton
constexpr int kPlacementWidth = 105, kPlacementHeight = 20; // monitorcenter
constexpr int kBandWidth = 90, kBandHeight = 72;            // the band mutes and solos
constexpr int kMonitorButtonSize = 52;                      // L, R, M, S: the radio buttons' rectangles
constexpr int kSwitchWidth = 28, kSwitchHeight = 18;        // lr_switch

// The face of a band switch inside its frame; the frame's transparent top carries the band name
// of the background.
constexpr double kBandFaceX = 13, kBandFaceY = 22, kBandFaceWidth = 64, kBandFaceHeight = 40;

// Places of the controls (top-left corners and rectangles of the editor's layout).
constexpr int kMenuX = 34;
constexpr int kBypassX = 461;
constexpr int kDimX = 424, kDimY = 373;
constexpr int kDimValL = 430, kDimValT = 445, kDimValR = 488, kDimValB = 465;
constexpr int kVolumeX = 300, kVolumeY = 373;
constexpr int kModeX = 47, kModeY = 377;
constexpr int kSlopeY = 437;
constexpr int kBandX[5] = {43, 136, 229, 322, 415};
constexpr int kMuteY = 132, kSoloY = 230;
constexpr int kRouteY = 325;
constexpr int kMonitorL = 179, kMonitorR = 284, kMonitorB = 476; // the four buttons' block
constexpr int kXOverX[4] = {104, 197, 290, 383};
constexpr int kXOverY = 28;
constexpr int kXOverValT = 99, kXOverValB = 119, kXOverValWidth = 60;
constexpr int kSwapX = 289, kSwapY = 360;
constexpr int kSideChainX = 320, kSideChainMonitorX = 352, kSideChainY = 476;

// Colours.
constexpr Color kPanelTop = Hex(0x25282c);
constexpr Color kPanelBottom = Hex(0x1c1e21);
constexpr Color kBandColumn = Hex(0x2a2d32);
constexpr Color kGroove = Hex(0x15171a);
constexpr Color kLabel = Hex(0x9aa1a9);
constexpr Color kHeading = Hex(0xd3d8de);
constexpr Color kFaceTop = Hex(0x43474e);
constexpr Color kFaceBottom = Hex(0x34373d);
constexpr Color kFaceEdge = Hex(0x1a1c1f);
constexpr Color kFaceText = Hex(0xdfe3e8);
constexpr Color kFaceTextDim = Hex(0x8d949c);
constexpr Color kAccent = Hex(0x5fa8d3);   // knobs, monitor buttons
constexpr Color kMuteOn = Hex(0xd0524b);   // a muted band
constexpr Color kSoloOn = Hex(0xe0b23e);   // a soloed band
constexpr Color kBypassOn = Hex(0xe07f32); // processing bypassed
constexpr Color kDimOn = Hex(0x5f8fd3);    // output dimmed
constexpr Color kSwitchOn = Hex(0x4fae8a); // swap, side chain
// The field under a value box: the box draws dark grey text (64, 63, 65) and no background.
constexpr Color kField = Hex(0xc9ced3);
constexpr Color kFieldEdge = Hex(0x0f1012);
} // namespace talvo::resources::look
