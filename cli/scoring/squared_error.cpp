/*
 * Adds up squared sample differences in plain C and picks an equivalent version by CPU support.
 */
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

std::vector<SquaredErrorFn*> SquaredErrorVersions() {
  // Slowest first: SquaredErrorFor takes the last entry as the fastest.
  std::vector<SquaredErrorFn*> versions = {SquaredError_C};
#if QUORVEL_X86_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) versions.push_back(SquaredError_SSE2);
  // SSE2 is required too, because the AVX2 version hands its leftover samples to it.
  if (__builtin_cpu_supports("sse2") && __builtin_cpu_supports("avx2"))
    versions.push_back(SquaredError_AVX2);
#endif
  return versions;
}

SquaredErrorFn* SquaredErrorFor(bool vector) {
  return vector ? SquaredErrorVersions().back() : SquaredError_C;
}

}  // namespace quorvel::cli
