#include "cli/estimate/field_displacement.h"

#include <cstdlib>
#include <vector>

#include "cli/estimate/thresholds.h"

namespace quorvel::cli {

int32_t FieldDisplacement(const Planes& frame) {
  const int32_t w = frame.width, h = frame.height, most = kMaxFieldShift;
  if (w <= 2 * most || h < 3) return 0;
  // Sum over the even rows of |2 * row - above - below|, the odd rows above
  // and below taken `shift` pixels to the side, for each shift.
  std::vector<uint64_t> mismatch(size_t(2 * most + 1), 0);
  for (int32_t y = 2; y + 1 < h; y += 2) {
    const uint16_t* above = frame.y.data() + size_t(y - 1) * size_t(w);
    const uint16_t* row = above + w;
    const uint16_t* below = row + w;
    for (int32_t shift = -most; shift <= most; ++shift) {
      uint64_t sum = 0;
      for (int32_t x = most; x < w - most; ++x)
        sum += uint64_t(std::abs(2 * int32_t(row[x]) - above[x + shift] - below[x + shift]));
      mismatch[size_t(shift + most)] += sum;
    }
  }
  auto at = [&mismatch](int32_t shift) { return double(mismatch[size_t(shift + most)]); };
  int32_t best = 0;
  for (int32_t shift = -most; shift <= most; ++shift)
    if (at(shift) < at(best)) best = shift;
  // Fields that moved apart match one way: thin slanting lines in a frame
  // taken whole match a step to either side alike, and are no displacement.
  const double needed = at(best) * (1 + kFieldShiftMargin);
  return at(0) > needed && at(-best) > needed ? best : 0;
}

}  // namespace quorvel::cli
