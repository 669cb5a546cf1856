/*
 * Fills a kernel design for one gliding frame, keeping per crossover the last w0's sine and cosine
 * and per slope the section-pair Qs, so each Design call recomputes only the parts whose inputs
 * changed since the previous frame.
 */
#include "engine/GlideDesigns.h"

#include "engine/BankLanes.h"

#include <cstring>

talvo_biquad::ISinCos IGlideDesigns::SinCos(int k, double f) noexcept
{
  const double w0 = talvo_biquad::BiquadW0(LimitToDesignRange(f, mRate), mRate);
  uint64_t bits;
  // The cache matches on the exact bit pattern of w0, so only an identical frequency at the same
  // rate reuses the stored sine and cosine.
  std::memcpy(&bits, &w0, sizeof bits);
  if (!mHaveW0[k] || bits != mW0Bits[k])
  {
    mW0Bits[k] = bits;
    mSinCos[k] = talvo_biquad::BiquadSinCos(w0);
    mHaveW0[k] = true;
  }
  return mSinCos[k];
}

void IGlideDesigns::Design(IKernelDesign& d, const double* freq, uint32_t slope, int nSections) noexcept
{
  for (int k = 0; k < kNumXOvers; ++k)
  {
    const talvo_biquad::ISinCos sc = SinCos(k, freq[k]);
    d.s[k] = sc.s;
    d.c[k] = sc.c;
  }
  d.nPairs = nSections / 2;
  if (!mHaveQ || slope != mQSlope)
  {
    // All kKernelMaxPairs Qs are filled whenever the slope changes, so a later call with more
    // sections finds every pair ready.
    for (int q = 0; q < kKernelMaxPairs; ++q)
      mPairQ[q] = KernelPairQ(slope, q);
    mQSlope = slope;
    mHaveQ = true;
  }
  for (int q = 0; q < d.nPairs; ++q)
    d.q[q] = mPairQ[q];
}
