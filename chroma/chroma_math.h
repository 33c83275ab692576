// The arithmetic every kernel shares. Sums are formed in signed 32-bit; for
// any 16-bit inputs no intermediate overflows and every result fits 16 bits.
#pragma once

#include <cstdint>

#include "chroma/row.h"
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

// Whole-row operations over columns 0 .. w-1 by picture row number, done by
// the plain C row kernels.
inline void RowAvgUp(const FrameView& f, int32_t dst, int32_t a, int32_t b) {
  AvgUpRow_C(f.Row(dst), f.Row(a), f.Row(b), f.w, 0);
}

inline void RowCopyChroma(const FrameView& f, int32_t dst, int32_t src) {
  CopyChromaRow(f.Row(dst), f.Row(src), f.w);
}

}  // namespace quorvel
