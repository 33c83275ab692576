// The row kernels with SSE2, eight pixels (three vectors) at a time; the
// columns left over go to the C versions. Vectors carry whole pixels, luma
// included, and every store puts the loaded luma back unchanged. Nothing
// here is visible outside this file except the _SSE2 kernels, so no code
// built with these flags can be picked up by code built without them.
#include <emmintrin.h>

#include "chroma/row.h"

namespace quorvel {
namespace {

constexpr int kPixels = 8;  // per block of three vectors

// Lane masks of one block, -1 where a lane takes the new value.
struct BlockMasks {
  alignas(16) int16_t lane[24];
};
template <typename Take>
constexpr BlockMasks MakeMasks(Take take) {
  BlockMasks m{};
  for (int g = 0; g < 24; ++g) m.lane[g] = take(g) ? -1 : 0;
  return m;
}
// Cb and Cr of every pixel.
constexpr BlockMasks kChroma = MakeMasks([](int g) { return g % 3 != 0; });
// Cb and Cr of the odd pixels (a block starts on an even one).
constexpr BlockMasks kOddChroma = MakeMasks([](int g) { return g % 6 >= 4; });

inline __m128i Mask(const BlockMasks& m, int k) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m.lane + 8 * k));
}
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline __m128i Select(__m128i mask, __m128i taken, __m128i kept) {
  return _mm_or_si128(_mm_and_si128(mask, taken), _mm_andnot_si128(mask, kept));
}

// AvgUp in 16 bits: floor((a + b + 1) / 2) is (a | b) - ((a ^ b) >> 1);
// a negative result of an odd a + b + 1 then moves one up, toward zero.
inline __m128i AvgUp(__m128i a, __m128i b) {
  const __m128i d = _mm_xor_si128(a, b);
  const __m128i r = _mm_sub_epi16(_mm_or_si128(a, b), _mm_srai_epi16(d, 1));
  return _mm_add_epi16(r, _mm_andnot_si128(d, _mm_srli_epi16(r, 15)));
}

// AvgDown in 16 bits: floor((a + b) / 2) is (a & b) + ((a ^ b) >> 1); a
// negative result of an odd a + b moves one up.
inline __m128i AvgDown(__m128i a, __m128i b) {
  const __m128i d = _mm_xor_si128(a, b);
  const __m128i r = _mm_add_epi16(_mm_and_si128(a, b), _mm_srai_epi16(d, 1));
  return _mm_add_epi16(r, _mm_and_si128(d, _mm_srli_epi16(r, 15)));
}

// (wa * a + wb * b + round) >> shift, exact: the products and sums are made
// in 32 bits on interleaved (a, b) pairs and the results fit 16 bits.
template <int kShift>
inline __m128i Weigh(__m128i lo, __m128i hi, __m128i weights) {
  const __m128i round = _mm_set1_epi32(1 << (kShift - 1));
  const __m128i l = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(lo, weights), round), kShift);
  const __m128i h = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(hi, weights), round), kShift);
  return _mm_packs_epi32(l, h);
}

template <__m128i (*kAvg)(__m128i, __m128i)>
inline int32_t AvgRows(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w) {
  int32_t x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    for (int k = 0; k < 3; ++k) {
      const int o = 16 * k;
      const __m128i va = Load(reinterpret_cast<const char*>(a + x) + o);
      const __m128i vb = Load(reinterpret_cast<const char*>(b + x) + o);
      char* d = reinterpret_cast<char*>(dst + x) + o;
      Store(d, Select(Mask(kChroma, k), kAvg(va, vb), Load(d)));
    }
  }
  return x;
}

template <int kShift>
inline int32_t BlendRows(YccPixel* a, YccPixel* b, int32_t w, __m128i weightsA, __m128i weightsB) {
  int32_t x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    for (int k = 0; k < 3; ++k) {
      char* pa = reinterpret_cast<char*>(a + x) + 16 * k;
      char* pb = reinterpret_cast<char*>(b + x) + 16 * k;
      const __m128i va = Load(pa), vb = Load(pb);
      const __m128i lo = _mm_unpacklo_epi16(va, vb), hi = _mm_unpackhi_epi16(va, vb);
      const __m128i m = Mask(kChroma, k);
      Store(pa, Select(m, Weigh<kShift>(lo, hi, weightsA), va));
      Store(pb, Select(m, Weigh<kShift>(lo, hi, weightsB), vb));
    }
  }
  return x;
}

// Weights for a pair (a, b) of 16-bit lanes, a in the low half.
inline __m128i Weights(int16_t wa, int16_t wb) {
  return _mm_set1_epi32(int32_t(uint16_t(wa)) | int32_t(uint32_t(uint16_t(wb)) << 16));
}

}  // namespace

void AvgUpRow_SSE2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w) {
  const int32_t x = AvgRows<AvgUp>(dst, a, b, w);
  AvgUpRow_C(dst + x, a + x, b + x, w - x);
}

void AvgDownRow_SSE2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w) {
  const int32_t x = AvgRows<AvgDown>(dst, a, b, w);
  AvgDownRow_C(dst + x, a + x, b + x, w - x);
}

void Blend31Rows_SSE2(YccPixel* a, YccPixel* b, int32_t w) {
  const int32_t x = BlendRows<2>(a, b, w, Weights(3, 1), Weights(1, 3));
  Blend31Rows_C(a + x, b + x, w - x);
}

void Blend53Rows_SSE2(YccPixel* x, YccPixel* y, int32_t w) {
  const int32_t i = BlendRows<3>(x, y, w, Weights(5, 3), Weights(1, 7));
  Blend53Rows_C(x + i, y + i, w - i);
}

// Lane g of a block takes AvgUp(lane g - 3, lane g + 3). All of a block's
// loads come before its stores and none reaches back into the block before
// it, so no load waits on a store it overlaps. The right-hand neighbours of
// the last vector reach into pixel 8, so a block needs one pixel after it.
void HorizontalRow_SSE2(YccPixel* row, int32_t w) {
  int32_t x = 0;
  for (; x + kPixels + 1 <= w; x += kPixels) {
    char* p = reinterpret_cast<char*>(row + x);
    const __m128i c0 = Load(p), c1 = Load(p + 16), c2 = Load(p + 32);
    const __m128i l1 = Load(p + 10), l2 = Load(p + 26);
    const __m128i r0 = Load(p + 6), r1 = Load(p + 22), r2 = Load(p + 38);
    const __m128i l0 = _mm_slli_si128(c0, 6);  // lanes 0-2 are not taken
    Store(p, Select(Mask(kOddChroma, 0), AvgUp(l0, r0), c0));
    Store(p + 16, Select(Mask(kOddChroma, 1), AvgUp(l1, r1), c1));
    Store(p + 32, Select(Mask(kOddChroma, 2), AvgUp(l2, r2), c2));
  }
  HorizontalRow_C(row + x, w - x);
}

}  // namespace quorvel
