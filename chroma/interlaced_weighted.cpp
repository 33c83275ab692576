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
    Blend53Rows_C(f.Row(b + 2), f.Row(b + 4), f.w, 0);                   // even field
    if (b + 5 < f.h) Blend53Rows_C(f.Row(b + 5), f.Row(b + 3), f.w, 0);  // odd field
  }
}

}  // namespace quorvel
