// The arithmetic every kernel shares. Sums are formed in signed 32-bit; for
// any 16-bit inputs no intermediate overflows and every result fits 16 bits.
#pragma once

#include <cstdint>

#include "plugin/frame_view.h"

namespace quorvel {

// (a + b + 1) / 2, truncated toward zero: AvgUp(-1, -1) == 0.
inline int16_t AvgUp(int32_t a, int32_t b) { return static_cast<int16_t>((a + b + 1) / 2); }
// (a + b) / 2, truncated toward zero: AvgDown(-3, 0) == -1.
inline int16_t AvgDown(int32_t a, int32_t b) { return static_cast<int16_t>((a + b) / 2); }

// Division by 2^n rounded toward minus infinity (arithmetic shift).
inline int16_t Floor(int32_t v, int n) { return static_cast<int16_t>(v >> n); }

inline void CopyChroma(YccPixel& dst, const YccPixel& src) {
  dst.cb = src.cb;
  dst.cr = src.cr;
}

}  // namespace quorvel

namespace quorvel {

// Whole-row operations over columns 0 .. w-1; rows are picture row numbers.
inline void RowAvgUp(const FrameView& f, int32_t dst, int32_t a, int32_t b) {
  YccPixel* d = f.Row(dst);
  const YccPixel* pa = f.Row(a);
  const YccPixel* pb = f.Row(b);
  for (int32_t x = 0; x < f.w; ++x) {
    d[x].cb = AvgUp(pa[x].cb, pb[x].cb);
    d[x].cr = AvgUp(pa[x].cr, pb[x].cr);
  }
}

inline void RowAvgDown(const FrameView& f, int32_t dst, int32_t a, int32_t b) {
  YccPixel* d = f.Row(dst);
  const YccPixel* pa = f.Row(a);
  const YccPixel* pb = f.Row(b);
  for (int32_t x = 0; x < f.w; ++x) {
    d[x].cb = AvgDown(pa[x].cb, pb[x].cb);
    d[x].cr = AvgDown(pa[x].cr, pb[x].cr);
  }
}

inline void RowCopyChroma(const FrameView& f, int32_t dst, int32_t src) {
  YccPixel* d = f.Row(dst);
  const YccPixel* s = f.Row(src);
  for (int32_t x = 0; x < f.w; ++x) CopyChroma(d[x], s[x]);
}

}  // namespace quorvel
