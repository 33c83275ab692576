// The row kernels with AVX2, sixteen pixels (three vectors) at a time; the
// columns left over go to the SSE2 versions, which a CPU with AVX2 has.
// Vectors carry whole pixels, luma included, and every store puts the loaded
// luma back unchanged. This file is built with -mavx2: nothing in it is
// visible outside except the _AVX2 kernels, and it includes no header with
// inline code that other files share, so no AVX2 instruction can end up in
// code that runs before the dispatcher has checked the CPU.
#include <immintrin.h>

#include "chroma/row.h"

namespace quorvel {
namespace {

constexpr int kPixels = 16;  // per block of three vectors

// Lane masks of one block, -1 where a lane takes the new value.
struct BlockMasks {
  alignas(32) int16_t lane[48];
};
template <typename Take>
constexpr BlockMasks MakeMasks(Take take) {
  BlockMasks m{};
  for (int g = 0; g < 48; ++g) m.lane[g] = take(g) ? -1 : 0;
  return m;
}
// Cb and Cr of every pixel.
constexpr BlockMasks kChroma = MakeMasks([](int g) { return g % 3 != 0; });
// Cb and Cr of the odd pixels (a block starts on an even one).
constexpr BlockMasks kOddChroma = MakeMasks([](int g) { return g % 6 >= 4; });

inline __m256i Mask(const BlockMasks& m, int k) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(m.lane + 16 * k));
}
inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
inline __m256i Select(__m256i mask, __m256i taken, __m256i kept) {
  return _mm256_blendv_epi8(kept, taken, mask);
}

// AvgUp in 16 bits: floor((a + b + 1) / 2) is (a | b) - ((a ^ b) >> 1);
// a negative result of an odd a + b + 1 then moves one up, toward zero.
inline __m256i AvgUp(__m256i a, __m256i b) {
  const __m256i d = _mm256_xor_si256(a, b);
  const __m256i r = _mm256_sub_epi16(_mm256_or_si256(a, b), _mm256_srai_epi16(d, 1));
  return _mm256_add_epi16(r, _mm256_andnot_si256(d, _mm256_srli_epi16(r, 15)));
}

// AvgDown in 16 bits: floor((a + b) / 2) is (a & b) + ((a ^ b) >> 1); a
// negative result of an odd a + b moves one up.
inline __m256i AvgDown(__m256i a, __m256i b) {
  const __m256i d = _mm256_xor_si256(a, b);
  const __m256i r = _mm256_add_epi16(_mm256_and_si256(a, b), _mm256_srai_epi16(d, 1));
  return _mm256_add_epi16(r, _mm256_and_si256(d, _mm256_srli_epi16(r, 15)));
}

// (wa * a + wb * b + round) >> shift, exact: the products and sums are made
// in 32 bits on interleaved (a, b) pairs and the results fit 16 bits. The
// unpacks and the pack work within 128-bit halves and undo each other.
template <int kShift>
inline __m256i Weigh(__m256i lo, __m256i hi, __m256i weights) {
  const __m256i round = _mm256_set1_epi32(1 << (kShift - 1));
  const __m256i l = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(lo, weights), round), kShift);
  const __m256i h = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(hi, weights), round), kShift);
  return _mm256_packs_epi32(l, h);
}

template <__m256i (*kAvg)(__m256i, __m256i)>
inline int32_t AvgRows(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w) {
  int32_t x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    for (int k = 0; k < 3; ++k) {
      const int o = 32 * k;
      const __m256i va = Load(reinterpret_cast<const char*>(a + x) + o);
      const __m256i vb = Load(reinterpret_cast<const char*>(b + x) + o);
      char* d = reinterpret_cast<char*>(dst + x) + o;
      Store(d, Select(Mask(kChroma, k), kAvg(va, vb), Load(d)));
    }
  }
  return x;
}

template <int kShift>
inline int32_t BlendRows(YccPixel* a, YccPixel* b, int32_t w, __m256i weightsA, __m256i weightsB) {
  int32_t x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    for (int k = 0; k < 3; ++k) {
      char* pa = reinterpret_cast<char*>(a + x) + 32 * k;
      char* pb = reinterpret_cast<char*>(b + x) + 32 * k;
      const __m256i va = Load(pa), vb = Load(pb);
      const __m256i lo = _mm256_unpacklo_epi16(va, vb), hi = _mm256_unpackhi_epi16(va, vb);
      const __m256i m = Mask(kChroma, k);
      Store(pa, Select(m, Weigh<kShift>(lo, hi, weightsA), va));
      Store(pb, Select(m, Weigh<kShift>(lo, hi, weightsB), vb));
    }
  }
  return x;
}

// Weights for a pair (a, b) of 16-bit lanes, a in the low half.
inline __m256i Weights(int16_t wa, int16_t wb) {
  return _mm256_set1_epi32(int32_t(uint16_t(wa)) | int32_t(uint32_t(uint16_t(wb)) << 16));
}

}  // namespace

void AvgUpRow_AVX2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w) {
  const int32_t x = AvgRows<AvgUp>(dst, a, b, w);
  AvgUpRow_SSE2(dst + x, a + x, b + x, w - x);
}

void AvgDownRow_AVX2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w) {
  const int32_t x = AvgRows<AvgDown>(dst, a, b, w);
  AvgDownRow_SSE2(dst + x, a + x, b + x, w - x);
}

void Blend31Rows_AVX2(YccPixel* a, YccPixel* b, int32_t w) {
  const int32_t x = BlendRows<2>(a, b, w, Weights(3, 1), Weights(1, 3));
  Blend31Rows_SSE2(a + x, b + x, w - x);
}

void Blend53Rows_AVX2(YccPixel* x, YccPixel* y, int32_t w) {
  const int32_t i = BlendRows<3>(x, y, w, Weights(5, 3), Weights(1, 7));
  Blend53Rows_SSE2(x + i, y + i, w - i);
}

// Lane g of a block takes AvgUp(lane g - 3, lane g + 3). All of a block's
// loads come before its stores and none reaches back into the block before
// it, so no load waits on a store it overlaps. The right-hand neighbours of
// the last vector reach into pixel 16, so a block needs one pixel after it.
void HorizontalRow_AVX2(YccPixel* row, int32_t w) {
  int32_t x = 0;
  for (; x + kPixels + 1 <= w; x += kPixels) {
    char* p = reinterpret_cast<char*>(row + x);
    const __m256i c0 = Load(p), c1 = Load(p + 32), c2 = Load(p + 64);
    const __m256i l1 = Load(p + 26), l2 = Load(p + 58);
    const __m256i r0 = Load(p + 6), r1 = Load(p + 38), r2 = Load(p + 70);
    // c0 moved up three lanes across the halves; lanes 0-2 are not taken.
    const __m256i l0 = _mm256_alignr_epi8(c0, _mm256_permute2x128_si256(c0, c0, 0x08), 10);
    Store(p, Select(Mask(kOddChroma, 0), AvgUp(l0, r0), c0));
    Store(p + 32, Select(Mask(kOddChroma, 1), AvgUp(l1, r1), c1));
    Store(p + 64, Select(Mask(kOddChroma, 2), AvgUp(l2, r2), c2));
  }
  HorizontalRow_SSE2(row + x, w - x);
}

}  // namespace quorvel
