#include "chroma/chroma.h"
#include "chroma/chroma_math.h"

namespace quorvel {

// Even columns carry chroma and are never written. Column j+1 takes
// AvgUp(j, j+2); for an even width the last column copies the one before it.
// An odd width ends on an even column, so nothing is copied; widths below 2
// have nothing to rebuild.
void HorizontalPass(const FrameView& f) {
  if (f.Empty() || f.w < 2) return;
  for (int32_t y = 0; y < f.h; ++y) {
    YccPixel* p = f.Row(y);
    int32_t j = 0;
    for (; j < f.w - 2; j += 2) {
      p[j + 1].cb = AvgUp(p[j].cb, p[j + 2].cb);
      p[j + 1].cr = AvgUp(p[j].cr, p[j + 2].cr);
    }
    if (j + 1 < f.w) CopyChroma(p[j + 1], p[j]);
  }
}

}  // namespace quorvel
