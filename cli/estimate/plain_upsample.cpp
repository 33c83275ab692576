/*
 * Rebuilds full-size Cb from the 4:2:0 plane by bilinear interpolation and sums its squared error
 * against the target. Column positions are worked out once, as they are the same for each row; row
 * positions are found per row, within the row's own field when interlaced. Cr takes no part.
 */
#include "cli/estimate/plain_upsample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel::cli {
namespace {

// The two samples (of `count`, clamped) around position `at` and the
// second one's weight.
struct Between {
  int32_t lo, hi;
  double weight;
};

Between Locate(double at, int32_t count) {
  // Position 2.5 gives samples 2 and 3 with weight 0.5. Past either end both indices clamp to the
  // same edge sample, so the weight has no effect there. `count` must be at least 1.
  const double lo = std::floor(at);
  Between b{std::clamp(int32_t(lo), 0, count - 1), std::clamp(int32_t(lo) + 1, 0, count - 1),
            at - lo};
  if (at <= 0) b.weight = 0;
  return b;
}

}  // namespace

uint64_t PlainUpsampleSquaredError(const Planes& target, const Planes& in420,
                                   const ChromaSiting& siting, bool interlaced) {
  const int32_t w = target.width, h = target.height, cw = in420.chromaWidth;
  const int32_t ch = in420.chromaHeight;
  const PlaneSiting& s = siting.cb;
  std::vector<Between> columns(static_cast<size_t>(w), Between{});
  for (int32_t x = 0; x < w; ++x) columns[size_t(x)] = Locate((x - s.column / 4.0) / 2, cw);
  uint64_t total = 0;
  for (int32_t y = 0; y < h; ++y) {
    // The two chroma lines around row y and the weight of the second.
    Between rows;
    if (!interlaced) {
      rows = Locate((y - s.row / 4.0) / 2, ch);
    } else {
      const int32_t field = y % 2, lines = (ch - field + 1) / 2;
      rows = Locate((y / 2 - s.fieldLine[field] / 4.0) / 2, std::max(lines, 1));
      rows.lo = std::min(2 * rows.lo + field, ch - 1);
      rows.hi = std::min(2 * rows.hi + field, ch - 1);
    }
    const uint16_t* a = &in420.cb[size_t(rows.lo) * size_t(cw)];
    const uint16_t* b = &in420.cb[size_t(rows.hi) * size_t(cw)];
    const uint16_t* t = &target.cb[size_t(y) * size_t(w)];
    for (int32_t x = 0; x < w; ++x) {
      const Between& c = columns[size_t(x)];
      const double top = a[c.lo] + c.weight * (a[c.hi] - a[c.lo]);
      const double bottom = b[c.lo] + c.weight * (b[c.hi] - b[c.lo]);
      const double v = std::round(top + rows.weight * (bottom - top));
      const double e = v - t[x];
      total += uint64_t(e * e);
    }
  }
  return total;
}

}  // namespace quorvel::cli
