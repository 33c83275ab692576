#include "chroma/chroma.h"
#include "chroma/chroma_math.h"

// Both methods see the frame as groups of four rows and rebuild two rows of
// each group from the carrier rows of the same field, two rows above and two
// below (same parity), so the fields never mix and no rebuilt row is read.
//
// The rules need a height that is a multiple of 4 (and at least 8 for
// method 1). Other heights (486-line NTSC, crops) get the same rule for every
// row whose two carriers lie inside the frame; a rebuilt row whose carrier
// below is at h or beyond copies the nearest carrier of its own field above
// it, and a row with no carrier of its own field inside the frame is left
// alone. Nothing at row h or beyond is read or written.

namespace quorvel {

// Chroma on rows 4k (even field) and 4k+3 (odd field), averaged with AvgUp.
// Row 1 copies row 3; rows 4k+1 (k >= 1) average 4k-1 and 4k+3; rows 4k+2
// average 4k and 4k+4; a rebuilt row without a carrier below copies the one
// above (row h-2 copies h-4 for a multiple-of-4 height).
void InterlacedMethod1(const FrameView& f) {
  if (f.Empty()) return;
  if (3 < f.h) RowCopyChroma(f, 1, 3);
  for (int32_t r = 5; r < f.h; r += 4) {
    if (r + 2 < f.h) RowAvgUp(f, r, r - 2, r + 2);
    else RowCopyChroma(f, r, r - 2);
  }
  for (int32_t r = 2; r < f.h; r += 4) {
    if (r + 2 < f.h) RowAvgUp(f, r, r - 2, r + 2);
    else RowCopyChroma(f, r, r - 2);
  }
}

// Chroma on rows 4k (even field) and 4k+1 (odd field), averaged with AvgDown.
// Rows 4k+2 and 4k+3 average the carriers two rows above and below; in the
// last group they copy the carriers above.
void InterlacedMethod2(const FrameView& f) {
  if (f.Empty()) return;
  for (int32_t r = 2; r < f.h; r += 4) {
    if (r + 2 < f.h) RowAvgDown(f, r, r - 2, r + 2);
    else RowCopyChroma(f, r, r - 2);
  }
  for (int32_t r = 3; r < f.h; r += 4) {
    if (r + 2 < f.h) RowAvgDown(f, r, r - 2, r + 2);
    else RowCopyChroma(f, r, r - 2);
  }
}

}  // namespace quorvel
