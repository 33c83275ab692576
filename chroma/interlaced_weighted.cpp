#include "chroma/chroma.h"
#include "chroma/chroma_math.h"

namespace quorvel {

// Each chroma line of a field is repeated on two lines of that field. For
// every group b = 0, 4, 8, ... with r2..r5 the chroma of rows b+2..b+5 as
// they stood (all four read before any is written):
//   row b+2 = (5 r2 + 3 r4 + 4) >> 3   even field
//   row b+3 = (7 r3 +   r5 + 4) >> 3   odd field
//   row b+4 = (7 r4 +   r2 + 4) >> 3   even field
//   row b+5 = (5 r5 + 3 r3 + 4) >> 3   odd field
// The shift rounds toward minus infinity. Rows 0 and 1 never change, nor do
// the last two rows of a multiple-of-4 height; heights 1 to 4 are unchanged.
// When row b+5 would be row h (heights 5, 9, 13, ...) the even-field rows of
// that last group are still blended and row b+3 keeps its value.
void InterlacedMethod3(const FrameView& f) {
  if (f.Empty()) return;
  for (int32_t b = 0; b + 4 < f.h; b += 4) {
    YccPixel* p2 = f.Row(b + 2);
    YccPixel* p4 = f.Row(b + 4);
    for (int32_t x = 0; x < f.w; ++x) {
      const int32_t cb2 = p2[x].cb, cb4 = p4[x].cb, cr2 = p2[x].cr, cr4 = p4[x].cr;
      p2[x].cb = Floor(5 * cb2 + 3 * cb4 + 4, 3);
      p4[x].cb = Floor(7 * cb4 + cb2 + 4, 3);
      p2[x].cr = Floor(5 * cr2 + 3 * cr4 + 4, 3);
      p4[x].cr = Floor(7 * cr4 + cr2 + 4, 3);
    }
    if (b + 5 >= f.h) break;
    YccPixel* p3 = f.Row(b + 3);
    YccPixel* p5 = f.Row(b + 5);
    for (int32_t x = 0; x < f.w; ++x) {
      const int32_t cb3 = p3[x].cb, cb5 = p5[x].cb, cr3 = p3[x].cr, cr5 = p5[x].cr;
      p3[x].cb = Floor(7 * cb3 + cb5 + 4, 3);
      p5[x].cb = Floor(5 * cb5 + 3 * cb3 + 4, 3);
      p3[x].cr = Floor(7 * cr3 + cr5 + 4, 3);
      p5[x].cr = Floor(5 * cr5 + 3 * cr3 + 4, 3);
    }
  }
}

}  // namespace quorvel
