#pragma once

#include "resources/Painter.h"

#include <vector>

namespace talvo::resources
{
struct BitmapArt;

// Draws frame (0-based) of a bitmap into the rectangle (0, 0, width, height) of one frame.
using DrawFrame = void (*)(Painter& painter, const BitmapArt& art, int frame);

// One bitmap file of the editor: its frames are stacked vertically, each width x height logical
// pixels; the file at scale s is width*s x height*frames*s pixels.
struct BitmapArt
{
  const char* name; // file name without ".png"
  int width;
  int height;
  int frames;
  DrawFrame draw;
};

// The 27 bitmaps of the editor, background first.
const std::vector<BitmapArt>& EditorBitmaps();

// The background, 548 x 520, with the labels and fields around the controls' places.
void DrawBackground(Painter& painter, const BitmapArt& art, int frame);
} // namespace talvo::resources
