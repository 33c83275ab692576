#include "chroma/chroma.h"
#include "chroma/chroma_math.h"

namespace quorvel {

// Even columns carry chroma and are never written. Column j+1 takes
// AvgUp(j, j+2); for an even width the last column copies the one before it.
// An odd width ends on an even column, so nothing is copied; widths below 2
// have nothing to rebuild.
void HorizontalPass(const FrameView& f) {
  if (f.Empty()) return;
  for (int32_t y = 0; y < f.h; ++y) HorizontalRow_C(f.Row(y), f.w);
}

}  // namespace quorvel
