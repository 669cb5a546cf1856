#pragma once

#include <memory>
#include <string>

namespace iplug
{
// The pixels of one bitmap file prepared for one draw scale; defined by the renderer.
struct APIBitmap;

// A bitmap as IGraphics::LoadBitmap gives it: a resource name, the number of frames and how they
// are laid out, the scale it was prepared for, and its size in logical units (the file's pixels at
// scale 1, whichever file was loaded). Frames are stacked vertically unless framesAreHorizontal;
// a frame is W()/N() wide or H()/N() high (integer division). A bitmap whose file was missing is
// empty: size 0, and drawing it paints nothing. Copies share the pixels.
// [main-thread] Every member, like the editor that draws it.
class IBitmap
{
public:
  IBitmap() = default;
  IBitmap(std::shared_ptr<const APIBitmap> data, int w, int h, int nFrames, bool framesAreHorizontal,
          float scale, const std::string& name)
      : mData(std::move(data)), mW(w), mH(h), mN(nFrames < 1 ? 1 : nFrames),
        mFramesAreHorizontal(framesAreHorizontal), mScale(scale), mName(name)
  {
  }

  int W() const { return mW; }
  int H() const { return mH; }
  int N() const { return mN; }
  bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
  int FrameWidth() const { return mFramesAreHorizontal ? mW / mN : mW; }
  int FrameHeight() const { return mFramesAreHorizontal ? mH : mH / mN; }
  float GetScale() const { return mScale; }
  const std::string& GetResourceName() const { return mName; }
  bool IsValid() const { return mData != nullptr; }
  const APIBitmap* GetAPIBitmap() const { return mData.get(); }

private:
  std::shared_ptr<const APIBitmap> mData;
  int mW = 0;
  int mH = 0;
  int mN = 1;
  bool mFramesAreHorizontal = false;
  float mScale = 1.0f;
  std::string mName;
};

// The name the system's classes use for a loaded bitmap they copy.
using IBitmapRef = IBitmap;
} // namespace iplug
