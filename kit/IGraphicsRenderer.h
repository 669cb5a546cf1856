#pragma once

#include "kit/IBitmap.h"
#include "kit/IGraphicsStructs.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace iplug
{
// The drawing side of an editor context, inside the kit: one ARGB32 pixel surface (premultiplied,
// 0xAARRGGBB words) at the context's pixel size, composited with Cairo; bitmaps decoded with
// stb_image and kept pre-scaled to the pixel size they are drawn at, so that drawing a frame is a
// 1:1 copy; TrueType glyphs rasterised with stb_truetype into a cache per font, pixel size, glyph
// and horizontal phase, drawn as masks in the text colour. A glyph goes where its fractional
// advance puts it: at a whole pixel, rendered shifted by the rest in quarters of a pixel, so text
// keeps its font's spacing at every size; baselines are whole pixels.
//
// Positions come in logical units with the draw scale to apply; the renderer works in device
// pixels.
//
// [main-thread] Every member.
class IGraphicsRenderer
{
public:
  IGraphicsRenderer();
  ~IGraphicsRenderer();

  IGraphicsRenderer(const IGraphicsRenderer&) = delete;
  IGraphicsRenderer& operator=(const IGraphicsRenderer&) = delete;

  // A new, transparent surface of w x h pixels (at least 1 x 1).
  void SetSurfaceSize(int w, int h);
  int SurfaceWidth() const { return mSurfaceW; }
  int SurfaceHeight() const { return mSurfaceH; }
  // The pixels after the last drawing: rows of SurfaceStride() bytes.
  const unsigned char* SurfaceData() const;
  int SurfaceStride() const;
  // Writes the surface as a PNG file; false on failure.
  bool WritePNG(const char* path) const;

  // A redraw of the logical area clip at scale: clipped to it (grown to whole pixels) and cleared
  // to transparent, until EndDraw.
  void BeginDraw(const IRECT& clip, float scale);
  void EndDraw();
  // Nested clips inside a redraw, in logical units.
  void PushClip(const IRECT& clip);
  void PopClip();

  void FillRect(const IColor& color, const IRECT& r, float weight);
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness, float weight);
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    float weight);
  // Frame frame (1-based) of bitmap at the top-left of dest, clipped to dest; bitmap must have been
  // prepared for the current draw scale.
  void DrawBitmap(const APIBitmap& bitmap, int frame, const IRECT& dest, float weight);

  // Bitmaps. path is a PNG file; nFrames, framesAreHorizontal as IGraphics::LoadBitmap. The
  // result is prepared for scale; for scales above 1 "name@2x.png" is read instead when it exists.
  // Null, with w and h 0, when no file can be read. w and h are logical (the 1x file's pixels).
  std::shared_ptr<const APIBitmap> GetBitmap(const std::string& path, int nFrames, bool framesAreHorizontal,
                                             float scale, int& w, int& h);
  // Forgets prepared bitmaps of other scales that no bitmap refers to any more.
  void DropPreparedBitmapsExcept(float scale);

  // Fonts: a TrueType file under an identifier. False when the file cannot be read or parsed.
  bool LoadFont(const char* id, const std::string& path);
  // The fonts of other, under the same identifiers (a second surface drawing the same text).
  void CopyFontsFrom(const IGraphicsRenderer& other);
  bool HasFonts() const { return !mFonts.empty(); }
  // Width (logical) of str in style text; height is the style's line height (ascent - descent).
  // Text in an unknown font is measured and drawn in the first font loaded; with no font at all
  // it measures 0 and draws nothing.
  void MeasureText(const IText& text, const char* str, float& w, float& h) const;
  void DrawText(const IText& text, const char* str, const IRECT& bounds, float weight);

private:
  struct Impl;
  struct Font;
  struct Glyph;
  struct Source;

  // Horizontal glyph positions are quantised to 1 / kSubpixelSteps of a pixel.
  static constexpr int kSubpixelSteps = 4;

  struct GlyphKey
  {
    const Font* font = nullptr;
    uint32_t sizeBits = 0; // the pixel size's float bits
    int glyph = 0;
    int phase = 0; // 0 .. kSubpixelSteps - 1
    bool operator==(const GlyphKey& o) const
    {
      return font == o.font && sizeBits == o.sizeBits && glyph == o.glyph && phase == o.phase;
    }
  };
  struct GlyphKeyHash
  {
    size_t operator()(const GlyphKey& k) const
    {
      size_t h = std::hash<const void*>()(k.font);
      for (uint32_t v : {k.sizeBits, static_cast<uint32_t>(k.glyph), static_cast<uint32_t>(k.phase)})
        h = h * 1000003u ^ v;
      return h;
    }
  };

  bool AddFont(const std::string& id, std::vector<unsigned char> data);
  const Font* FindFont(const char* id) const;
  // The glyph at pixelSize, rendered shifted right by phase / kSubpixelSteps of a pixel.
  const Glyph* GetGlyph(const Font& font, float pixelSize, int glyph, int phase);
  std::shared_ptr<const Source> GetSource(const std::string& path);

  std::unique_ptr<Impl> mImpl;
  int mSurfaceW = 0;
  int mSurfaceH = 0;
  float mScale = 1.0f;
  std::vector<std::unique_ptr<Font>> mFonts;
  std::map<std::string, std::shared_ptr<const Source>> mSources;
  std::map<std::string, std::shared_ptr<const APIBitmap>> mPrepared;
  std::unordered_map<GlyphKey, std::unique_ptr<Glyph>, GlyphKeyHash> mGlyphs;
};

// Where a context reads its bitmaps and fonts by default: beside the loaded bundle (the shared
// library or program this code is in), in "Resources/<subpath>/".
std::string BundleResourceFolder(const char* sharedResourcesSubPath);
} // namespace iplug
