// The row kernels with AVX2, sixteen pixels (three vectors) at a time; the
// columns left over go to the SSE2 versions, which a CPU with AVX2 has.
// Vectors carry whole pixels, luma included, and every store puts the loaded
// luma back unchanged. This file is built with -mavx2: nothing in it is
// visible outside except the _AVX2 kernels, and it includes the shared vector
// code only inside its own unnamed namespace, so no AVX2 instruction can end
// up in code that runs before the dispatcher has checked the CPU.
#include <immintrin.h>

#include "chroma/row.h"

namespace quorvel {
namespace {
namespace avx2 {  // names the out-of-line copies an unoptimised build makes

using Vec = __m256i;
constexpr int kVecBytes = 32;
inline Vec Load(const void* p) { return _mm256_loadu_si256(static_cast<const Vec*>(p)); }
inline void Store(void* p, Vec v) { _mm256_storeu_si256(static_cast<Vec*>(p), v); }
inline Vec Xor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
inline Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
inline Vec AndNot(Vec a, Vec b) { return _mm256_andnot_si256(a, b); }
inline Vec AddW(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
inline Vec SubW(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
inline Vec AvgUW(Vec a, Vec b) { return _mm256_avg_epu16(a, b); }
template <int n>
inline Vec SraW(Vec v) { return _mm256_srai_epi16(v, n); }
template <int n>
inline Vec SrlW(Vec v) { return _mm256_srli_epi16(v, n); }
inline Vec SplatW(int16_t v) { return _mm256_set1_epi16(v); }
inline Vec Select(Vec mask, Vec taken, Vec kept) { return _mm256_blendv_epi8(kept, taken, mask); }

#include "chroma/x86/vector_math.h"
#include "chroma/x86/vector_rows.h"

// The Cb/Cr pairs of the even pixels of a block of 16 (pixel 2m's at bytes
// 12m + 2 .. 12m + 5): seen from byte 2 of the block they sit on dwords 3m,
// which are dwords 0, 3 and 6 of the first vector, 1, 4 and 7 of the second
// and 2 and 5 of the third: together one vector. The three vectors span
// bytes 2 .. 97, so a block needs the first two bytes of the pixel after it.
constexpr int kEvenFirst = 0x49, kEvenSecond = 0x92, kEvenThird = 0x24;
struct EvenBlock {
  char* p;       // byte 2 of the block
  __m256i v[3];  // as loaded
  __m256i even;  // the eight pairs, packed

  explicit EvenBlock(const YccPixel* block)
      : p(reinterpret_cast<char*>(const_cast<YccPixel*>(block)) + 2),
        v{Load(p), Load(p + 32), Load(p + 64)},
        even(_mm256_blend_epi32(_mm256_blend_epi32(v[0], v[1], kEvenSecond), v[2], kEvenThird)) {}
  // Stores `pairs` into the even pixels, everything else as loaded.
  void Store(__m256i pairs) const {
    avx2::Store(p, _mm256_blend_epi32(v[0], pairs, kEvenFirst));
    avx2::Store(p + 32, _mm256_blend_epi32(v[1], pairs, kEvenSecond));
    avx2::Store(p + 64, _mm256_blend_epi32(v[2], pairs, kEvenThird));
  }
};

template <__m256i (*kAvg)(__m256i, __m256i)>
inline int32_t AvgRowsEven(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                           ptrdiff_t ahead) {
  int32_t x = 0;
  for (; x + kPixels + 1 <= w; x += kPixels) {
    if (ahead != 0) Prefetch(dst + x + ahead, b + x + ahead);
    const EvenBlock ea(a + x), eb(b + x), ed(dst + x);
    ed.Store(kAvg(ea.even, eb.even));
  }
  return x;
}

template <void (*kBlend)(__m256i&, __m256i&)>
inline int32_t BlendRowsEven(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  int32_t x = 0;
  for (; x + kPixels + 1 <= w; x += kPixels) {
    if (ahead != 0) Prefetch(a + x + ahead, b + x + ahead);
    const EvenBlock ea(a + x), eb(b + x);
    __m256i na = ea.even, nb = eb.even;
    kBlend(na, nb);
    ea.Store(na);
    eb.Store(nb);
  }
  return x;
}

}  // namespace avx2
}  // namespace
using namespace avx2;

void AvgUpRowEven_AVX2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                       ptrdiff_t ahead) {
  const int32_t x = AvgRowsEven<AvgUp>(dst, a, b, w, ahead);
  AvgUpRow_SSE2(dst + x, a + x, b + x, w - x, 0);
}

void AvgDownRowEven_AVX2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                         ptrdiff_t ahead) {
  const int32_t x = AvgRowsEven<AvgDown>(dst, a, b, w, ahead);
  AvgDownRow_SSE2(dst + x, a + x, b + x, w - x, 0);
}

void Blend31RowsEven_AVX2(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  const int32_t x = BlendRowsEven<Blend31>(a, b, w, ahead);
  Blend31Rows_SSE2(a + x, b + x, w - x, 0);
}

void Blend53RowsEven_AVX2(YccPixel* x, YccPixel* y, int32_t w, ptrdiff_t ahead) {
  const int32_t i = BlendRowsEven<Blend53>(x, y, w, ahead);
  Blend53Rows_SSE2(x + i, y + i, w - i, 0);
}

void AvgUpRow_AVX2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                  ptrdiff_t ahead) {
  const int32_t x = AvgRows<AvgUp>(dst, a, b, w, ahead);
  AvgUpRow_SSE2(dst + x, a + x, b + x, w - x, 0);
}

void AvgDownRow_AVX2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                    ptrdiff_t ahead) {
  const int32_t x = AvgRows<AvgDown>(dst, a, b, w, ahead);
  AvgDownRow_SSE2(dst + x, a + x, b + x, w - x, 0);
}

void Blend31Rows_AVX2(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  const int32_t x = BlendRows<Blend31>(a, b, w, ahead);
  Blend31Rows_SSE2(a + x, b + x, w - x, 0);
}

void Blend53Rows_AVX2(YccPixel* x, YccPixel* y, int32_t w, ptrdiff_t ahead) {
  const int32_t i = BlendRows<Blend53>(x, y, w, ahead);
  Blend53Rows_SSE2(x + i, y + i, w - i, 0);
}

// Lane g of a block takes AvgUp(lane g - 3, lane g + 3) where g is the Cb or
// Cr of an odd pixel. Those are dwords 2 and 5 of the first vector, 0, 3 and
// 6 of the second and 1, 4 and 7 of the third: together one vector, so the
// neighbours are gathered into one pair and averaged once. All of a block's
// loads come before its stores and none reaches back into the block before
// it (a load at p - 6 would wait on the store before it, five times slower),
// so no load waits on a store it overlaps. The right-hand neighbours reach
// into pixel 16, so a block needs one pixel after it.
void HorizontalRow_AVX2(YccPixel* row, int32_t w) {
  constexpr int kFirst = 0x24, kSecond = 0x49, kThird = 0x92;  // dwords of each vector
  int32_t x = 0;
  for (; x + kPixels + 1 <= w; x += kPixels) {
    char* p = reinterpret_cast<char*>(row + x);
    const __m256i c0 = Load(p), c1 = Load(p + 32), c2 = Load(p + 64);
    // c0 moved up three lanes, across the halves; lanes 0-2 are not used.
    const __m256i l0 = _mm256_alignr_epi8(
        c0, _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), 10);
    // The neighbours of the first two vectors by shuffling, the others by
    // loading: fewer loads, and the loads that would cross cache lines most
    // often are the ones replaced.
    const __m256i c01 = _mm256_permute2x128_si256(c0, c1, 0x21);
    const __m256i l1 = _mm256_alignr_epi8(c1, c01, 10), r0 = _mm256_alignr_epi8(c01, c0, 6);
    const __m256i l2 = Load(p + 58), r1 = Load(p + 38), r2 = Load(p + 70);
    const __m256i left = _mm256_blend_epi32(_mm256_blend_epi32(l0, l1, kSecond), l2, kThird);
    const __m256i right = _mm256_blend_epi32(_mm256_blend_epi32(r0, r1, kSecond), r2, kThird);
    const __m256i odd = AvgUp(left, right);
    Store(p, _mm256_blend_epi32(c0, odd, kFirst));
    Store(p + 32, _mm256_blend_epi32(c1, odd, kSecond));
    Store(p + 64, _mm256_blend_epi32(c2, odd, kThird));
  }
  HorizontalRow_SSE2(row + x, w - x);
}

}  // namespace quorvel
