// The row kernels with AVX2, sixteen pixels (three vectors) at a time, and
// the vertical steps fused with the horizontal pass; the columns left over go
// to the SSE2 versions, which a CPU with AVX2 has.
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

inline char* Bytes(const YccPixel* p) {
  return reinterpret_cast<char*>(const_cast<YccPixel*>(p));
}

// The horizontal pass on one block in registers: c0, c1, c2 are its three
// vectors, `next` the first vector of the block after it, whose first pixel
// is the right-hand neighbour of the block's last one. Lane g of a block
// takes AvgUp(lane g - 3, lane g + 3) where g is the Cb or Cr of an odd
// pixel. Those are dwords 2 and 5 of the first vector, 0, 3 and 6 of the
// second and 1, 4 and 7 of the third: together one vector, so the neighbours
// are gathered into one pair of vectors and averaged once.
constexpr int kOddFirst = 0x24, kOddSecond = 0x49, kOddThird = 0x92;
inline Vec OddNeighbours(Vec l0, Vec l1, Vec l2) {
  return _mm256_blend_epi32(_mm256_blend_epi32(l0, l1, kOddSecond), l2, kOddThird);
}
inline void HorizontalBlock(Vec& c0, Vec& c1, Vec& c2, Vec next) {
  // Each vector moved up three lanes (left) and down three (right), across
  // the halves; lanes 0-2 of l0 are not used.
  const Vec c00 = _mm256_permute2x128_si256(c0, c0, 0x00);
  const Vec c01 = _mm256_permute2x128_si256(c0, c1, 0x21);
  const Vec c12 = _mm256_permute2x128_si256(c1, c2, 0x21);
  const Vec c2n = _mm256_permute2x128_si256(c2, next, 0x21);
  const Vec left = OddNeighbours(_mm256_alignr_epi8(c0, c00, 10), _mm256_alignr_epi8(c1, c01, 10),
                                 _mm256_alignr_epi8(c2, c12, 10));
  const Vec right = OddNeighbours(_mm256_alignr_epi8(c01, c0, 6), _mm256_alignr_epi8(c12, c1, 6),
                                  _mm256_alignr_epi8(c2n, c2, 6));
  const Vec odd = AvgUp(left, right);
  c0 = _mm256_blend_epi32(c0, odd, kOddFirst);
  c1 = _mm256_blend_epi32(c1, odd, kOddSecond);
  c2 = _mm256_blend_epi32(c2, odd, kOddThird);
}

// A vertical step and the horizontal pass in one, over kRows rows, block by
// block:
//   rows.Prefetch(x) asks for the next call's rows at the block at x;
//   rows.Vertical(x, k, v) sets v[r] to vector k of the block at x of row
//     r as the vertical step leaves it (luma as it is in memory);
//   rows.Put(x, k, v) stores those vectors.
// A block needs the first vector of the next block, which is made before the
// block is stored, so no load waits on a store it overlaps. The sweep stops
// where that vector would reach column w and returns the column it stopped
// at, where the caller finishes the rows.
constexpr int32_t kReach = (4 * kVecBytes + 5) / 6;  // pixels a block reads
template <int kRows, typename Rows>
inline int32_t VerticalHorizontalSweep(int32_t w, const Rows& rows) {
  if (w < kReach) return 0;
  Vec c0[kRows], c1[kRows], c2[kRows], next[kRows];
  rows.Vertical(0, 0, c0);
  int32_t x = 0;
  for (; x + kReach <= w; x += kPixels) {
    rows.Prefetch(x);
    rows.Vertical(x, 1, c1);
    rows.Vertical(x, 2, c2);
    rows.Vertical(x + kPixels, 0, next);
    for (int r = 0; r < kRows; ++r) HorizontalBlock(c0[r], c1[r], c2[r], next[r]);
    rows.Put(x, 0, c0);
    rows.Put(x, 1, c1);
    rows.Put(x, 2, c2);
    for (int r = 0; r < kRows; ++r) c0[r] = next[r];
  }
  return x;
}

// dst = kAvg(a, b); dst is read for its luma only.
template <Vec (*kAvg)(Vec, Vec)>
struct AvgRow {
  YccPixel* dst;
  const YccPixel* a;
  const YccPixel* b;
  ptrdiff_t ahead;
  void Prefetch(int32_t x) const {
    if (ahead != 0) avx2::Prefetch(dst + x + ahead, b + x + ahead);
  }
  void Vertical(int32_t x, int k, Vec* v) const {
    const int o = kVecBytes * k;
    v[0] = Select(Mask(kChroma, k), kAvg(Load(Bytes(a + x) + o), Load(Bytes(b + x) + o)),
                  Load(Bytes(dst + x) + o));
  }
  void Put(int32_t x, int k, const Vec* v) const { Store(Bytes(dst + x) + kVecBytes * k, v[0]); }
};

// Both rows = their kBlend.
template <void (*kBlend)(Vec&, Vec&)>
struct BlendRowPair {
  YccPixel* a;
  YccPixel* b;
  ptrdiff_t ahead;
  void Prefetch(int32_t x) const {
    if (ahead != 0) avx2::Prefetch(a + x + ahead, b + x + ahead);
  }
  void Vertical(int32_t x, int k, Vec* v) const {
    const int o = kVecBytes * k;
    const Vec va = Load(Bytes(a + x) + o), vb = Load(Bytes(b + x) + o);
    Vec na = va, nb = vb;
    kBlend(na, nb);
    const Vec m = Mask(kChroma, k);
    v[0] = Select(m, na, va);
    v[1] = Select(m, nb, vb);
  }
  void Put(int32_t x, int k, const Vec* v) const {
    Store(Bytes(a + x) + kVecBytes * k, v[0]);
    Store(Bytes(b + x) + kVecBytes * k, v[1]);
  }
};

}  // namespace avx2
}  // namespace
using namespace avx2;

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

// The columns the sweep leaves get the SSE2 vertical kernel, then the SSE2
// horizontal pass from the sweep's last column on (an even one, which the
// pass keeps; the odd column before it is done).
void AvgUpHorizontalRow_AVX2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                             ptrdiff_t ahead) {
  const int32_t x = VerticalHorizontalSweep<1>(w, AvgRow<AvgUp>{dst, a, b, ahead});
  AvgUpRow_SSE2(dst + x, a + x, b + x, w - x, 0);
  HorizontalRow_SSE2(dst + x, w - x);
}

void AvgDownHorizontalRow_AVX2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                               ptrdiff_t ahead) {
  const int32_t x = VerticalHorizontalSweep<1>(w, AvgRow<AvgDown>{dst, a, b, ahead});
  AvgDownRow_SSE2(dst + x, a + x, b + x, w - x, 0);
  HorizontalRow_SSE2(dst + x, w - x);
}

void Blend31HorizontalRows_AVX2(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  const int32_t x = VerticalHorizontalSweep<2>(w, BlendRowPair<Blend31>{a, b, ahead});
  Blend31Rows_SSE2(a + x, b + x, w - x, 0);
  HorizontalRow_SSE2(a + x, w - x);
  HorizontalRow_SSE2(b + x, w - x);
}

void Blend53HorizontalRows_AVX2(YccPixel* x, YccPixel* y, int32_t w, ptrdiff_t ahead) {
  const int32_t i = VerticalHorizontalSweep<2>(w, BlendRowPair<Blend53>{x, y, ahead});
  Blend53Rows_SSE2(x + i, y + i, w - i, 0);
  HorizontalRow_SSE2(x + i, w - i);
  HorizontalRow_SSE2(y + i, w - i);
}

// The horizontal pass alone, as HorizontalBlock does it but with some of the
// neighbours loaded rather than shuffled. All of a block's loads come before
// its stores and none reaches back into the block before it (a load at p - 6
// would wait on the store before it, five times slower), so no load waits on
// a store it overlaps. The right-hand neighbours reach into pixel 16, so a
// block needs one pixel after it.
void HorizontalRow_AVX2(YccPixel* row, int32_t w) {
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
    const __m256i left = OddNeighbours(l0, l1, l2), right = OddNeighbours(r0, r1, r2);
    const __m256i odd = AvgUp(left, right);
    Store(p, _mm256_blend_epi32(c0, odd, kOddFirst));
    Store(p + 32, _mm256_blend_epi32(c1, odd, kOddSecond));
    Store(p + 64, _mm256_blend_epi32(c2, odd, kOddThird));
  }
  HorizontalRow_SSE2(row + x, w - x);
}

}  // namespace quorvel
