#include "cli/estimate/frame_sample.h"

namespace quorvel::cli {

std::vector<int64_t> SampledFrames(int64_t frames, int64_t target) {
  if (target < 1) target = 1;
  // The stride doubles each time the kept frames, the multiples of the
  // stride taken so far, reach twice the target: when frame
  // (2 * target - 1) * stride is kept.
  int64_t stride = 1;
  while (frames > (2 * target - 1) * stride) stride *= 2;
  std::vector<int64_t> kept;
  for (int64_t n = 0; n < frames; n += stride) kept.push_back(n);
  return kept;
}

}  // namespace quorvel::cli
