// Eight samples at a time: |a - b| from two saturating subtractions (exact
// for any 16-bit samples), its square's low and high halves joined into
// 32-bit products, and those summed in 64-bit lanes, which cannot overflow.
#include <emmintrin.h>

#include "cli/scoring/squared_error.h"

namespace quorvel::cli {

uint64_t SquaredError_SSE2(const uint16_t* a, const uint16_t* b, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i d = _mm_or_si128(_mm_subs_epu16(va, vb), _mm_subs_epu16(vb, va));
    const __m128i lo = _mm_mullo_epi16(d, d), hi = _mm_mulhi_epu16(d, d);
    const __m128i p0 = _mm_unpacklo_epi16(lo, hi), p1 = _mm_unpackhi_epi16(lo, hi);
    sum = _mm_add_epi64(sum,
                        _mm_add_epi64(_mm_unpacklo_epi32(p0, zero), _mm_unpackhi_epi32(p0, zero)));
    sum = _mm_add_epi64(sum,
                        _mm_add_epi64(_mm_unpacklo_epi32(p1, zero), _mm_unpackhi_epi32(p1, zero)));
  }
  alignas(16) uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
  return lanes[0] + lanes[1] + SquaredError_C(a + i, b + i, n - i);
}

}  // namespace quorvel::cli
