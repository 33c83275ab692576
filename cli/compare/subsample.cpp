/*
 * Halves each chroma plane in two passes: horizontal sums for every source row, then a weighted
 * sum of four of those rows for each chroma line. The first pass leaves its sums undivided, so
 * rounding happens once, at the end.
 */
#include "cli/compare/subsample.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::cli {
namespace {

struct Taps {
  std::array<int32_t, 4> row;     // frame rows, already clamped into the picture or field
  std::array<int32_t, 4> weight;  // sums to the vertical divisor
};

// The four rows and weights that make chroma line j.
Taps VerticalTaps(int32_t j, int32_t height, bool interlaced) {
  Taps t;
  if (!interlaced) {
    static constexpr std::array<int32_t, 4> kMidway = {1, 3, 3, 1};
    for (int i = 0; i < 4; ++i) {
      t.row[i] = std::clamp(2 * j - 1 + i, 0, height - 1);
      t.weight[i] = kMidway[i];
    }
    return t;
  }
  static constexpr std::array<int32_t, 4> kQuarter = {3, 7, 5, 1};
  static constexpr std::array<int32_t, 4> kThreeQuarters = {1, 5, 7, 3};
  const int32_t field = j % 2, k = j / 2;
  // An odd height gives the even field the extra line: height 5 splits into 3 and 2.
  const int32_t fieldLines = (height - field + 1) / 2;
  for (int i = 0; i < 4; ++i) {
    const int32_t line = std::clamp(2 * k - 1 + i, 0, std::max(fieldLines - 1, 0));
    t.row[i] = std::min(2 * line + field, height - 1);
    t.weight[i] = field == 0 ? kQuarter[i] : kThreeQuarters[i];
  }
  return t;
}

// One plane: horizontal 1 2 1 sums per source row, then the vertical taps.
void SubsamplePlane(const std::vector<uint16_t>& src, int32_t w, int32_t h, bool interlaced,
                    int32_t cw, int32_t ch, std::vector<uint16_t>* dst) {
  std::vector<int32_t> rows(size_t(h) * size_t(cw));  // horizontal sums, times 4
  for (int32_t y = 0; y < h; ++y) {
    const uint16_t* s = &src[size_t(y) * size_t(w)];
    int32_t* r = &rows[size_t(y) * size_t(cw)];
    for (int32_t i = 0; i < cw; ++i) {
      const int32_t x = 2 * i;
      r[i] = s[std::max(x - 1, 0)] + 2 * s[x] + s[std::min(x + 1, w - 1)];
    }
  }
  const int32_t divisor = 4 * (interlaced ? 16 : 8);
  dst->assign(size_t(cw) * size_t(ch), 0);
  for (int32_t j = 0; j < ch; ++j) {
    const Taps t = VerticalTaps(j, h, interlaced);
    uint16_t* d = &(*dst)[size_t(j) * size_t(cw)];
    for (int32_t i = 0; i < cw; ++i) {
      // Starting at half the divisor rounds to nearest. A flat 100 gives (16 + 8 * 400) / 32 =
      // 100; 16-bit samples reach about 4.2 million, well within int32_t.
      int32_t sum = divisor / 2;
      for (int k = 0; k < 4; ++k) sum += t.weight[k] * rows[size_t(t.row[k]) * size_t(cw) + i];
      d[i] = uint16_t(sum / divisor);
    }
  }
}

}  // namespace

void SubsampleTo420(const Planes& in444, bool interlaced, Planes* out420) {
  const int32_t w = in444.width, h = in444.height;
  out420->width = w;
  out420->height = h;
  out420->chromaWidth = (w + 1) / 2;
  out420->chromaHeight = (h + 1) / 2;
  out420->bitDepth = in444.bitDepth;
  out420->y = in444.y;
  // Returns before the plane pass indexes an empty vector, and clears chroma left from an earlier
  // frame.
  if (w <= 0 || h <= 0) {
    out420->cb.clear();
    out420->cr.clear();
    return;
  }
  const int32_t cw = out420->chromaWidth, ch = out420->chromaHeight;
  SubsamplePlane(in444.cb, w, h, interlaced, cw, ch, &out420->cb);
  SubsamplePlane(in444.cr, w, h, interlaced, cw, ch, &out420->cr);
}

}  // namespace quorvel::cli
