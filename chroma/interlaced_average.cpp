#include "chroma/chroma.h"
#include "chroma/chroma_math.h"

// Both methods see the frame as groups of four rows and rebuild two rows of
// each group from the carrier rows of the same field, two rows above and two
// below (same parity), so the fields never mix and no rebuilt row is read.
//
// The rules need a height that is a multiple of 4 (and at least 8 for
// method 1). Other heights (486-line NTSC, crops) get the field-edge rule
// below; a row with no carrier of its own field inside the frame is left
// alone. Nothing at row h or beyond is read or written.

namespace quorvel {
namespace {

// The field-edge rule: row r takes kAvg of the carriers of its own field two
// rows above and below it when the one below is inside the frame (row h-1 or
// above), and copies the one above otherwise.
template <AvgRowFn* kAvg>
void RebuildFromCarriers(const FrameView& f, int32_t r) {
  if (r + 2 < f.h) kAvg(f.Row(r), f.Row(r - 2), f.Row(r + 2), f.w, 0);
  else RowCopyChroma(f, r, r - 2);
}

}  // namespace

// Chroma on rows 4k (even field) and 4k+3 (odd field), averaged with AvgUp.
// Row 1 copies row 3; rows 4k+1 (k >= 1) and 4k+2 are rebuilt by the rule
// (row h-2 copies h-4 for a multiple-of-4 height).
void InterlacedMethod1(const FrameView& f) {
  if (f.Empty()) return;
  if (3 < f.h) RowCopyChroma(f, 1, 3);
  for (int32_t r = 5; r < f.h; r += 4) RebuildFromCarriers<AvgUpRow_C>(f, r);
  for (int32_t r = 2; r < f.h; r += 4) RebuildFromCarriers<AvgUpRow_C>(f, r);
}

// Chroma on rows 4k (even field) and 4k+1 (odd field), averaged with AvgDown.
// Rows 4k+2 and 4k+3 are rebuilt by the rule: in the last group they copy
// the carriers above.
void InterlacedMethod2(const FrameView& f) {
  if (f.Empty()) return;
  for (int32_t r = 2; r < f.h; r += 4) RebuildFromCarriers<AvgDownRow_C>(f, r);
  for (int32_t r = 3; r < f.h; r += 4) RebuildFromCarriers<AvgDownRow_C>(f, r);
}

}  // namespace quorvel
