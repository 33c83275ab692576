#include "cli/estimate/fine_detail.h"

#include <cstddef>

namespace quorvel::cli {

void FineDetail::Add(const std::vector<uint16_t>& plane, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    const uint16_t* line = plane.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x + 1 < w; ++x) {
      const double d = double(line[x + 1]) - double(line[x]);
      fine += d * d;
    }
    // Pairs' sums are twice their means: a quarter of their difference
    // squared is that of the means.
    for (int32_t x = 0; x + 3 < w; x += 2) {
      const double d = double(line[x + 2]) + line[x + 3] - line[x] - line[x + 1];
      coarse += d * d / 4;
    }
  }
}

double ChromaFineDetail(const FineDetail& chroma, const FineDetail& standIn) {
  if (chroma.Share() <= 0 || standIn.Share() <= 0) return 1;
  return chroma.Share() / standIn.Share();
}

}  // namespace quorvel::cli
