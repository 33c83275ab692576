#include "cli/scoring/squared_error.h"

namespace quorvel::cli {

uint64_t SquaredError_C(const uint16_t* a, const uint16_t* b, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const int64_t d = int64_t(a[i]) - int64_t(b[i]);
    sum += uint64_t(d * d);
  }
  return sum;
}

SquaredErrorFn* SquaredErrorFor(bool vector) {
#if QUORVEL_X86_KERNELS
  __builtin_cpu_init();
  if (vector && __builtin_cpu_supports("sse2")) return SquaredError_SSE2;
#else
  (void)vector;
#endif
  return SquaredError_C;
}

}  // namespace quorvel::cli
