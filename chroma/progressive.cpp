#include "chroma/chroma.h"
#include "chroma/chroma_math.h"

namespace quorvel {

// Even rows carry chroma; row i+1 = AvgUp(row i, row i+2). For an even height
// the last row has no carrier below it and takes the chroma of row h-2, so a
// row the host left unfilled does not keep stale chroma.
void ProgressiveAverage(const FrameView& f) {
  if (f.Empty()) return;
  int32_t i = 0;
  for (; i + 2 < f.h; i += 2) RowAvgUp(f, i + 1, i, i + 2);
  if (i + 1 < f.h) RowCopyChroma(f, i + 1, i);
}

// Chroma lines sit on row pairs (0,1), (2,3), ...; across each boundary
// (rows i-1, i) with a = row i-1, b = row i as they stood:
//   row i-1 = (3a + b + 2) >> 2,  row i = (a + 3b + 2) >> 2   (floor).
// Row 0, and row h-1 of an even height, never change.
void ProgressiveWeighted(const FrameView& f) {
  if (f.Empty()) return;
  for (int32_t i = 2; i < f.h; i += 2) Blend31Rows_C(f.Row(i - 1), f.Row(i), f.w, 0);
}

}  // namespace quorvel
