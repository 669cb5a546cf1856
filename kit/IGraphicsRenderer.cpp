/*
 * Implements the renderer declared alongside it. Impl owns the Cairo surface and context, which
 * SetSurfaceSize rebuilds, and each redraw runs BeginDraw, then draws and nested PushClip/PopClip
 * pairs, then EndDraw, with clipDepth keeping Cairo's save/restore stack balanced. Bitmaps go
 * through two caches: GetSource decodes a file once per path into premultiplied pixels, and
 * GetBitmap picks the 1x or "@2x" file and keeps an APIBitmap per path, frame layout and scale,
 * resized frame by frame when the sizes differ. Text looks up a Font, measures in logical units,
 * and draws each glyph from mGlyphs, a cache keyed by the Font's address, so replacing a font must
 * empty that cache.
 */
#include "kit/IGraphicsRenderer.h"

#include <cairo.h>
#include <dlfcn.h>
#include <stb_image.h>
#include <stb_truetype.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace iplug
{
// One bitmap file prepared for one scale: a surface holding every frame at its drawn pixel size.
struct APIBitmap
{
  // Null when the prepared frame size is zero. DrawBitmap then draws nothing.
  cairo_surface_t* surface = nullptr;
  // Size of one frame in device pixels at scale. The surface holds nFrames of these, side by side
  // or stacked.
  int frameW = 0; // pixels
  int frameH = 0;
  int nFrames = 1;
  bool framesAreHorizontal = false;
  float scale = 1.0f;

  // When the surface is shared with a Source through cairo_surface_reference, this drops only this
  // bitmap's reference.
  ~APIBitmap()
  {
    if (surface)
      cairo_surface_destroy(surface);
  }
};

// A decoded file at its own resolution.
struct IGraphicsRenderer::Source
{
  // Premultiplied ARGB32 pixels, filled by GetSource. w and h are the file's pixel size.
  cairo_surface_t* surface = nullptr;
  int w = 0;
  int h = 0;

  ~Source()
  {
    if (surface)
      cairo_surface_destroy(surface);
  }
};

// info points into data's bytes, so data must stay alive as long as info is used. ascent and
// descent are unscaled font units, and descent is normally negative, so ascent - descent is the
// line height.
struct IGraphicsRenderer::Font
{
  std::string id;
  std::vector<unsigned char> data;
  stbtt_fontinfo info;
  int ascent = 0;
  int descent = 0;
};

struct IGraphicsRenderer::Glyph
{
  cairo_surface_t* mask = nullptr; // A8, null for a glyph without pixels
  // Offset of the mask's top-left from the pen position on the baseline, in device pixels. y0 is
  // negative for ink above the baseline.
  int x0 = 0;
  int y0 = 0;
  float advance = 0.0f; // pixels at its size

  ~Glyph()
  {
    if (mask)
      cairo_surface_destroy(mask);
  }
};

struct IGraphicsRenderer::Impl
{
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // Number of PushClip saves not yet restored. EndDraw unwinds them before restoring BeginDraw's
  // save.
  int clipDepth = 0;

  ~Impl() { Release(); }
  // Destroys the context before its surface and nulls both, so a second call or the destructor
  // after it does nothing.
  void Release()
  {
    if (cr)
      cairo_destroy(cr);
    if (surface)
      cairo_surface_destroy(surface);
    cr = nullptr;
    surface = nullptr;
  }
};

namespace
{
// A directory with the same name counts as absent.
bool FileExists(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "dir/name.png" -> "dir/name@2x.png".
std::string TwiceName(const std::string& path)
{
  // A dot before the last slash belongs to a folder, so "a.b/knob" becomes "a.b/knob@2x".
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + "@2x";
  return path.substr(0, dot) + "@2x" + path.substr(dot);
}

// weight scales only the alpha. For example, A 255 with weight 0.5 gives 0.5.
void SetColor(cairo_t* cr, const IColor& c, float weight)
{
  cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0 * weight);
}

// Decodes the next UTF-8 sequence; a malformed byte stands for itself.
uint32_t NextCodePoint(const unsigned char*& s)
{
  // Example: the bytes C3 A9 give cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9. Bytes below 0xC0 come
  // back as themselves.
  const unsigned char c = *s++;
  int extra = 0;
  uint32_t cp = c;
  if (c >= 0xF0 && c < 0xF8)
  {
    extra = 3;
    cp = c & 0x07u;
  }
  else if (c >= 0xE0)
  {
    extra = 2;
    cp = c & 0x0Fu;
  }
  else if (c >= 0xC0)
  {
    extra = 1;
    cp = c & 0x1Fu;
  }
  else
    return c;
  for (int i = 0; i < extra; ++i)
  {
    // A non-continuation byte is not consumed, so a sequence cut short by the terminating NUL
    // never steps past it.
    if ((*s & 0xC0) != 0x80)
      return 0xFFFD;
    cp = (cp << 6) | (*s++ & 0x3Fu);
  }
  return cp;
}

// The float's bit pattern in decimal: only exactly equal scales share a key, and the key is digits
// only, which DropPreparedBitmapsExcept relies on.
std::string ScaleKey(float scale)
{
  uint32_t bits;
  std::memcpy(&bits, &scale, sizeof(bits));
  return std::to_string(bits);
}

// Halves round up: 2.5 gives 3 and -2.5 gives -2.
int Round(float v)
{
  return static_cast<int>(std::floor(v + 0.5f));
}
} // namespace

IGraphicsRenderer::IGraphicsRenderer() : mImpl(new Impl)
{
  // A 1 x 1 surface, so cr and surface are valid before the first real size is set.
  SetSurfaceSize(1, 1);
}

IGraphicsRenderer::~IGraphicsRenderer()
{
  mGlyphs.clear();
  mPrepared.clear();
  mSources.clear();
}

void IGraphicsRenderer::SetSurfaceSize(int w, int h)
{
  // The old pixels and any Cairo state saved by BeginDraw or PushClip go with the old context.
  // Sizes below 1 become 1, and Cairo creates the new surface transparent.
  mImpl->Release();
  mSurfaceW = std::max(1, w);
  mSurfaceH = std::max(1, h);
  mImpl->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mSurfaceW, mSurfaceH);
  mImpl->cr = cairo_create(mImpl->surface);
}

const unsigned char* IGraphicsRenderer::SurfaceData() const
{
  // Flushes first so that Cairo's pending drawing is in memory when the pointer is read.
  cairo_surface_flush(mImpl->surface);
  return cairo_image_surface_get_data(mImpl->surface);
}

int IGraphicsRenderer::SurfaceStride() const
{
  return cairo_image_surface_get_stride(mImpl->surface);
}

bool IGraphicsRenderer::WritePNG(const char* path) const
{
  cairo_surface_flush(mImpl->surface);
  return cairo_surface_write_to_png(mImpl->surface, path) == CAIRO_STATUS_SUCCESS;
}

void IGraphicsRenderer::BeginDraw(const IRECT& clip, float scale)
{
  // Kept for every draw call until the next BeginDraw.
  mScale = scale;
  cairo_t* cr = mImpl->cr;
  cairo_save(cr);
  // The clip grows outward to whole pixels. For example, L 10.3 and R 20.2 at scale 2 give 20 and
  // 41.
  const double l = std::floor(clip.L * scale);
  const double t = std::floor(clip.T * scale);
  const double r = std::ceil(clip.R * scale);
  const double b = std::ceil(clip.B * scale);
  cairo_rectangle(cr, l, t, r - l, b - t);
  cairo_clip(cr);
  // CLEAR paints transparency only inside the clip, leaving the rest of the surface as it was.
  // OVER is then restored for the drawing that follows.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void IGraphicsRenderer::EndDraw()
{
  // Without popping the leftover clips, the restore below would undo a PushClip save instead of
  // BeginDraw's, leaving the redraw's clip on the context.
  while (mImpl->clipDepth > 0)
    PopClip();
  cairo_restore(mImpl->cr);
  cairo_surface_flush(mImpl->surface);
}

void IGraphicsRenderer::PushClip(const IRECT& clip)
{
  cairo_t* cr = mImpl->cr;
  cairo_save(cr);
  // Unlike BeginDraw, a pushed clip is not grown to whole pixels.
  cairo_rectangle(cr, clip.L * mScale, clip.T * mScale, clip.W() * mScale, clip.H() * mScale);
  cairo_clip(cr);
  ++mImpl->clipDepth;
}

void IGraphicsRenderer::PopClip()
{
  // An unmatched PopClip is ignored so it cannot restore BeginDraw's save.
  if (mImpl->clipDepth == 0)
    return;
  cairo_restore(mImpl->cr);
  --mImpl->clipDepth;
}

void IGraphicsRenderer::FillRect(const IColor& color, const IRECT& r, float weight)
{
  cairo_t* cr = mImpl->cr;
  SetColor(cr, color, weight);
  cairo_rectangle(cr, r.L * mScale, r.T * mScale, r.W() * mScale, r.H() * mScale);
  cairo_fill(cr);
}

void IGraphicsRenderer::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                                 float weight)
{
  cairo_t* cr = mImpl->cr;
  SetColor(cr, color, weight);
  // Thickness is logical, so it is scaled like the coordinates.
  cairo_set_line_width(cr, thickness * mScale);
  cairo_move_to(cr, x1 * mScale, y1 * mScale);
  cairo_line_to(cr, x2 * mScale, y2 * mScale);
  cairo_stroke(cr);
}

void IGraphicsRenderer::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3,
                                     float y3, float weight)
{
  cairo_t* cr = mImpl->cr;
  SetColor(cr, color, weight);
  cairo_move_to(cr, x1 * mScale, y1 * mScale);
  cairo_line_to(cr, x2 * mScale, y2 * mScale);
  cairo_line_to(cr, x3 * mScale, y3 * mScale);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void IGraphicsRenderer::DrawBitmap(const APIBitmap& bitmap, int frame, const IRECT& dest, float weight)
{
  // frame is 1-based, and one out of range draws nothing.
  if (!bitmap.surface || frame < 1 || frame > bitmap.nFrames)
    return;
  cairo_t* cr = mImpl->cr;
  // Whole device pixels, so the prepared frame is copied 1:1.
  const int dx = Round(dest.L * mScale);
  const int dy = Round(dest.T * mScale);
  // Offset of the frame in the strip. For example, horizontal frame 3 with frameW 40 starts at sx
  // 80.
  const int sx = bitmap.framesAreHorizontal ? (frame - 1) * bitmap.frameW : 0;
  const int sy = bitmap.framesAreHorizontal ? 0 : (frame - 1) * bitmap.frameH;
  // Cut to dest's size in pixels. For example, dest 0..30 at scale 2 is 60 wide, so a frame 80
  // wide shows 60.
  const int w = std::min(bitmap.frameW, Round(dest.R * mScale) - dx);
  const int h = std::min(bitmap.frameH, Round(dest.B * mScale) - dy);
  if (w <= 0 || h <= 0)
    return;
  cairo_save(cr);
  cairo_rectangle(cr, dx, dy, w, h);
  cairo_clip(cr);
  // The whole strip is placed so that the chosen frame's top-left lands on (dx, dy). The clip
  // above hides the other frames, and NEAREST keeps the copy exact.
  cairo_set_source_surface(cr, bitmap.surface, dx - sx, dy - sy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint_with_alpha(cr, weight);
  cairo_restore(cr);
}

std::shared_ptr<const IGraphicsRenderer::Source> IGraphicsRenderer::GetSource(const std::string& path)
{
  // Failures are cached too: a null is stored below, so an unreadable file is not decoded again.
  auto found = mSources.find(path);
  if (found != mSources.end())
    return found->second;
  std::shared_ptr<Source> source;
  int w = 0, h = 0, n = 0;
  unsigned char* rgba = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (rgba && w > 0 && h > 0)
  {
    source = std::make_shared<Source>();
    source->w = w;
    source->h = h;
    source->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Flushed before its pixels are written directly, then marked dirty once they have been
    // written.
    cairo_surface_flush(source->surface);
    unsigned char* dst = cairo_image_surface_get_data(source->surface);
    const int stride = cairo_image_surface_get_stride(source->surface);
    // Straight RGBA bytes to premultiplied native-endian ARGB words (a format change, no blending).
    for (int y = 0; y < h; ++y)
    {
      const unsigned char* s = rgba + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
      uint32_t* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * static_cast<size_t>(stride));
      for (int x = 0; x < w; ++x, s += 4)
      {
        const uint32_t a = s[3];
        // Rounded premultiply. For example, r 200 with a 128 gives (25600 + 127) / 255 = 100.
        const uint32_t r = (s[0] * a + 127) / 255;
        const uint32_t g = (s[1] * a + 127) / 255;
        const uint32_t b = (s[2] * a + 127) / 255;
        d[x] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
    cairo_surface_mark_dirty(source->surface);
  }
  if (rgba)
    stbi_image_free(rgba);
  mSources[path] = source;
  return source;
}

std::shared_ptr<const APIBitmap> IGraphicsRenderer::GetBitmap(const std::string& path, int nFrames,
                                                              bool framesAreHorizontal, float scale, int& w,
                                                              int& h)
{
  // w and h stay 0 on every failure return.
  w = h = 0;
  nFrames = std::max(1, nFrames);
  const std::string twicePath = TwiceName(path);
  const bool hasOne = FileExists(path);
  const bool hasTwice = FileExists(twicePath);
  if (!hasOne && !hasTwice)
    return nullptr;

  // Logical size: the 1x file's pixels (half the 2x file's when only that one exists).
  int logicalW = 0, logicalH = 0, comp = 0;
  // stbi_info reads only the header. The 1x file gives the logical size even when the @2x file is
  // the one drawn.
  if (hasOne && stbi_info(path.c_str(), &logicalW, &logicalH, &comp) == 0)
    return nullptr;
  if (!hasOne)
  {
    if (stbi_info(twicePath.c_str(), &logicalW, &logicalH, &comp) == 0)
      return nullptr;
    // Integer halving: a 201 x 100 @2x file alone gives 100 x 50.
    logicalW /= 2;
    logicalH /= 2;
  }
  w = logicalW;
  h = logicalH;

  // For example "knob.png|60v|<scale bits>". The same file in another frame layout or at another
  // scale is prepared separately.
  const std::string key =
      path + "|" + std::to_string(nFrames) + (framesAreHorizontal ? "h|" : "v|") + ScaleKey(scale);
  auto found = mPrepared.find(key);
  if (found != mPrepared.end())
    return found->second;

  // With both files, scale 1.5 reads @2x and scale 1 reads 1x. When only @2x exists, it is read at
  // every scale.
  const bool useTwice = hasTwice && (scale > 1.0f || !hasOne);
  std::shared_ptr<const Source> source = GetSource(useTwice ? twicePath : path);
  if (!source)
  {
    w = h = 0;
    return nullptr;
  }

  auto bitmap = std::make_shared<APIBitmap>();
  bitmap->nFrames = nFrames;
  bitmap->framesAreHorizontal = framesAreHorizontal;
  bitmap->scale = scale;
  // Integer division drops leftover pixels. For example, a 120 x 6000 strip with 60 vertical
  // frames has 120 x 100 frames, which become 180 x 150 at scale 1.5.
  const int logicalFrameW = framesAreHorizontal ? logicalW / nFrames : logicalW;
  const int logicalFrameH = framesAreHorizontal ? logicalH : logicalH / nFrames;
  const int srcFrameW = framesAreHorizontal ? source->w / nFrames : source->w;
  const int srcFrameH = framesAreHorizontal ? source->h : source->h / nFrames;
  bitmap->frameW = std::max(0, Round(logicalFrameW * scale));
  bitmap->frameH = std::max(0, Round(logicalFrameH * scale));
  // The empty bitmap is still cached, so the same request does not retry.
  if (bitmap->frameW == 0 || bitmap->frameH == 0 || srcFrameW == 0 || srcFrameH == 0)
  {
    mPrepared[key] = bitmap;
    return bitmap;
  }

  // When the sizes already match, the source surface is shared by reference rather than copied.
  if (bitmap->frameW == srcFrameW && bitmap->frameH == srcFrameH)
    bitmap->surface = cairo_surface_reference(source->surface);
  else
  {
    // Each frame scaled once on its own, so no frame bleeds into its neighbour.
    const int totalW = framesAreHorizontal ? bitmap->frameW * nFrames : bitmap->frameW;
    const int totalH = framesAreHorizontal ? bitmap->frameH : bitmap->frameH * nFrames;
    bitmap->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, totalW, totalH);
    cairo_t* cr = cairo_create(bitmap->surface);
    for (int k = 0; k < nFrames; ++k)
    {
      const int sx = framesAreHorizontal ? k * srcFrameW : 0;
      const int sy = framesAreHorizontal ? 0 : k * srcFrameH;
      const int tx = framesAreHorizontal ? k * bitmap->frameW : 0;
      const int ty = framesAreHorizontal ? 0 : k * bitmap->frameH;
      cairo_surface_t* frame =
          cairo_surface_create_for_rectangle(source->surface, sx, sy, srcFrameW, srcFrameH);
      cairo_save(cr);
      cairo_rectangle(cr, tx, ty, bitmap->frameW, bitmap->frameH);
      cairo_clip(cr);
      cairo_translate(cr, tx, ty);
      // For example, a 240 x 200 @2x frame drawn at 180 x 150 is scaled by 0.75.
      cairo_scale(cr, static_cast<double>(bitmap->frameW) / srcFrameW,
                  static_cast<double>(bitmap->frameH) / srcFrameH);
      cairo_set_source_surface(cr, frame, 0, 0);
      // PAD repeats the edge pixels, so filtering at a frame's border does not fade toward
      // transparency. SOURCE writes the result without blending over what is there.
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_surface_destroy(frame);
    }
    cairo_destroy(cr);
    cairo_surface_flush(bitmap->surface);
  }
  mPrepared[key] = bitmap;
  return bitmap;
}

void IGraphicsRenderer::DropPreparedBitmapsExcept(float scale)
{
  const std::string keep = ScaleKey(scale);
  for (auto it = mPrepared.begin(); it != mPrepared.end();)
  {
    // The key must end in "|" followed by exactly the kept scale's digits; without the '|' test,
    // keeping "123" would also keep a key ending in "4123".
    const bool sameScale = it->first.size() >= keep.size() &&
                           it->first.compare(it->first.size() - keep.size(), keep.size(), keep) == 0 &&
                           it->first[it->first.size() - keep.size() - 1] == '|';
    // Erasing drops only the cache's reference: a bitmap still held elsewhere stays alive. Decoded
    // sources are not dropped.
    it = sameScale ? std::next(it) : mPrepared.erase(it);
  }
}

bool IGraphicsRenderer::LoadFont(const char* id, const std::string& path)
{
  // The whole file is read into memory, because stbtt_fontinfo reads from the bytes it is given.
  std::ifstream file(path, std::ios::binary);
  if (!id || !file)
    return false;
  return AddFont(
      id, std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

void IGraphicsRenderer::CopyFontsFrom(const IGraphicsRenderer& other)
{
  // Copies the bytes, so each renderer parses its own font. Glyph caches are not shared.
  for (const auto& font : other.mFonts)
    AddFont(font->id, font->data);
}

bool IGraphicsRenderer::AddFont(const std::string& id, std::vector<unsigned char> data)
{
  auto font = std::make_unique<Font>();
  font->id = id;
  font->data = std::move(data);
  if (font->data.empty())
    return false;
  // Index 0 is the first font in a font collection, or the only font in a plain file.
  const int offset = stbtt_GetFontOffsetForIndex(font->data.data(), 0);
  if (offset < 0 || stbtt_InitFont(&font->info, font->data.data(), offset) == 0)
    return false;
  int lineGap = 0;
  stbtt_GetFontVMetrics(&font->info, &font->ascent, &font->descent, &lineGap);
  // A later font under the same identifier replaces the earlier one.
  for (auto& existing : mFonts)
    if (existing->id == font->id)
    {
      // Cached glyphs are keyed by the address of the Font about to be destroyed. Without clearing
      // them, a later Font at that address could reuse stale masks.
      mGlyphs.clear();
      existing = std::move(font);
      return true;
    }
  mFonts.push_back(std::move(font));
  return true;
}

const IGraphicsRenderer::Font* IGraphicsRenderer::FindFont(const char* id) const
{
  for (const auto& font : mFonts)
    if (font->id == id)
      return font.get();
  // An unknown id falls back to the first font loaded.
  return mFonts.empty() ? nullptr : mFonts.front().get();
}

const IGraphicsRenderer::Glyph* IGraphicsRenderer::GetGlyph(const Font& font, float pixelSize, int glyph,
                                                            int phase)
{
  GlyphKey key;
  key.font = &font;
  // Sizes compare by exact float bits, so 12.0 and 12.0001 are cached apart.
  std::memcpy(&key.sizeBits, &pixelSize, sizeof(key.sizeBits));
  key.glyph = glyph;
  key.phase = phase;
  auto found = mGlyphs.find(key);
  if (found != mGlyphs.end())
    return found->second.get();
  auto g = std::make_unique<Glyph>();
  const float sc = stbtt_ScaleForMappingEmToPixels(&font.info, pixelSize);
  // For example, phase 3 shifts the glyph right by 0.75 px.
  const float shiftX = static_cast<float>(phase) / kSubpixelSteps;
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&font.info, glyph, &advance, &lsb);
  // The advance is in pixels at pixelSize and does not include the shift.
  g->advance = advance * sc;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&font.info, glyph, sc, sc, shiftX, 0.0f, &x0, &y0, &x1, &y1);
  const int gw = x1 - x0;
  const int gh = y1 - y0;
  // A glyph with an empty box, such as a space, gets no mask but keeps its advance.
  if (gw > 0 && gh > 0)
  {
    g->x0 = x0;
    g->y0 = y0;
    g->mask = cairo_image_surface_create(CAIRO_FORMAT_A8, gw, gh);
    cairo_surface_flush(g->mask);
    stbtt_MakeGlyphBitmapSubpixel(&font.info, cairo_image_surface_get_data(g->mask), gw, gh,
                                  cairo_image_surface_get_stride(g->mask), sc, sc, shiftX, 0.0f, glyph);
    cairo_surface_mark_dirty(g->mask);
  }
  const Glyph* result = g.get();
  // The Glyph is heap-owned, so the returned pointer stays valid until the cache is cleared.
  mGlyphs.emplace(key, std::move(g));
  return result;
}

void IGraphicsRenderer::MeasureText(const IText& text, const char* str, float& w, float& h) const
{
  w = h = 0.0f;
  const Font* font = FindFont(text.mFont);
  if (!font || !str)
    return;
  // Logical units: text.mSize without the draw scale. The height does not depend on str.
  const float sc = stbtt_ScaleForMappingEmToPixels(&font->info, text.mSize);
  h = (font->ascent - font->descent) * sc;
  int prev = 0;
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(str); *s;)
  {
    const int glyph = stbtt_FindGlyphIndex(&font->info, static_cast<int>(NextCodePoint(s)));
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&font->info, glyph, &advance, &lsb);
    if (prev)
      w += stbtt_GetGlyphKernAdvance(&font->info, prev, glyph) * sc;
    w += advance * sc;
    prev = glyph;
  }
}

void IGraphicsRenderer::DrawText(const IText& text, const char* str, const IRECT& bounds, float weight)
{
  const Font* font = FindFont(text.mFont);
  if (!font || !str || !*str)
    return;
  float w = 0.0f, h = 0.0f;
  MeasureText(text, str, w, h);
  const float sc = stbtt_ScaleForMappingEmToPixels(&font->info, text.mSize);
  const float ascent = font->ascent * sc;
  const float descent = font->descent * sc;
  float x = bounds.L;
  if (text.mAlign == kAlignCenter)
    x = bounds.MW() - 0.5f * w;
  else if (text.mAlign == kAlignFar)
    x = bounds.R - w;
  float baseline = bounds.T + ascent;
  if (text.mVAlign == kVAlignMiddle)
    baseline = bounds.MH() + 0.5f * (ascent + descent);
  else if (text.mVAlign == kVAlignBottom)
    baseline = bounds.B + descent;

  cairo_t* cr = mImpl->cr;
  SetColor(cr, text.mFGColor, weight);
  // Glyphs are rasterised at the device size rather than scaled after rasterising.
  const float pixelSize = text.mSize * mScale;
  const float devSc = stbtt_ScaleForMappingEmToPixels(&font->info, pixelSize);
  float penX = x * mScale;
  const int baseY = Round(baseline * mScale);
  int prev = 0;
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(str); *s;)
  {
    const int glyph = stbtt_FindGlyphIndex(&font->info, static_cast<int>(NextCodePoint(s)));
    if (prev)
      penX += stbtt_GetGlyphKernAdvance(&font->info, prev, glyph) * devSc;
    // Each glyph where its fractional advance puts it: a whole pixel and a phase, rendered shifted
    // by that phase. Rounding every glyph to a whole pixel spaces small digits unevenly.
    int pixelX = static_cast<int>(std::floor(penX));
    // Example: penX 10.6 gives pixel 10 and 0.6 * 4 = 2.4, so phase 2. penX 10.9 gives 3.6, which
    // rounds to 4 and becomes pixel 11, phase 0.
    int phase = static_cast<int>(std::lround((penX - static_cast<float>(pixelX)) * kSubpixelSteps));
    if (phase == kSubpixelSteps)
    {
      phase = 0;
      ++pixelX;
    }
    const Glyph* g = GetGlyph(*font, pixelSize, glyph, phase);
    if (g->mask)
      cairo_mask_surface(cr, g->mask, pixelX + g->x0, baseY + g->y0);
    // The fractional advance keeps accumulating, so rounding error does not build up from glyph to
    // glyph.
    penX += g->advance;
    prev = glyph;
  }
}

std::string BundleResourceFolder(const char* sharedResourcesSubPath)
{
  Dl_info info;
  std::string folder = ".";
  // dladdr on this function's own address names the shared library or program that contains it.
  // When that fails or the name has no slash, the folder stays ".".
  if (dladdr(reinterpret_cast<void*>(&BundleResourceFolder), &info) != 0 && info.dli_fname)
  {
    const std::string file = info.dli_fname;
    const size_t slash = file.find_last_of('/');
    if (slash != std::string::npos)
      folder = file.substr(0, slash);
  }
  folder += "/Resources";
  // For example, "/x/plug.so" with "Foo" gives "/x/Resources/Foo". A null or empty subpath adds
  // nothing.
  if (sharedResourcesSubPath && *sharedResourcesSubPath)
    folder += std::string("/") + sharedResourcesSubPath;
  return folder;
}
} // namespace iplug
