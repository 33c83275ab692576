// SquaredError_SSE2's steps on sixteen samples at a time.
#include <immintrin.h>

#include "cli/scoring/squared_error.h"

namespace quorvel::cli {

uint64_t SquaredError_AVX2(const uint16_t* a, const uint16_t* b, size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i sum = zero;
  size_t i = 0;
  // Fewer than 16 samples skip the loop and go wholly to the SSE2 version.
  for (; i + 16 <= n; i += 16) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i d = _mm256_or_si256(_mm256_subs_epu16(va, vb), _mm256_subs_epu16(vb, va));
    const __m256i lo = _mm256_mullo_epi16(d, d), hi = _mm256_mulhi_epu16(d, d);
    // Unpacking works within each 128-bit half, so products leave sample order; harmless, as all
    // are summed.
    const __m256i p0 = _mm256_unpacklo_epi16(lo, hi), p1 = _mm256_unpackhi_epi16(lo, hi);
    // A product can reach 65535 * 65535 = 4294836225, nearly all of 32 bits, so each is
    // zero-extended before adding.
    sum = _mm256_add_epi64(
        sum, _mm256_add_epi64(_mm256_unpacklo_epi32(p0, zero), _mm256_unpackhi_epi32(p0, zero)));
    sum = _mm256_add_epi64(
        sum, _mm256_add_epi64(_mm256_unpacklo_epi32(p1, zero), _mm256_unpackhi_epi32(p1, zero)));
  }
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum);
  // For n = 45, 32 samples are done here, then SSE2 takes 8 and C the last 5.
  return lanes[0] + lanes[1] + lanes[2] + lanes[3] + SquaredError_SSE2(a + i, b + i, n - i);
}

}  // namespace quorvel::cli
