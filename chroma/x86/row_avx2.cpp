// The row kernels with AVX2, sixteen pixels (three vectors) at a time, and
// the vertical steps fused with the horizontal pass; the columns left over go
// to the SSE2 versions, which a CPU with AVX2 has.
// The vertical kernels' vectors carry whole pixels, luma included, and every
// store puts the loaded luma back unchanged; the fused kernels work on the
// Cb/Cr pairs alone and store them under masks. On the template of every
// level's file (vector_math.h).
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
inline Vec SraW(Vec v) {
  return _mm256_srai_epi16(v, n);
}
template <int n>
inline Vec SrlW(Vec v) {
  return _mm256_srli_epi16(v, n);
}
inline Vec SplatW(int16_t v) { return _mm256_set1_epi16(v); }
inline void StoreSelect(void* p, Vec mask, Vec taken, Vec kept) {
  Store(p, _mm256_blendv_epi8(kept, taken, mask));
}
constexpr int kWrittenLines = 2;  // the whole block

#include "chroma/x86/vector_math.h"
#include "chroma/x86/vector_rows.h"

inline char* Bytes(const YccPixel* p) { return reinterpret_cast<char*>(const_cast<YccPixel*>(p)); }

// A block of 16 pixels seen from byte 2 holds the even pixels' Cb/Cr pairs
// (pixel 2m's at bytes 12m + 2 .. 12m + 5) at dwords 0, 3 and 6 of its first
// vector, 1, 4 and 7 of the second and 2 and 5 of the third: together one
// vector, pair m at dword 3m mod 8. Seen from byte 8 it holds the odd
// pixels' pairs (pixel 2m + 1's at bytes 12m + 8) at the same dwords.
constexpr int kPairsFirst = 0x49, kPairsSecond = 0x92, kPairsThird = 0x24;
// The "even vector" of a block, from the three vectors at bytes 2 .. 97.
inline Vec EvenPairs(const YccPixel* block) {
  const char* q = Bytes(block) + 2;
  return _mm256_blend_epi32(_mm256_blend_epi32(Load(q), Load(q + 32), kPairsSecond), Load(q + 64),
                            kPairsThird);
}

// The odd pairs of a block, AvgUp of the even pairs beside them, from its
// even vector and the next block's: odd pair m at dword 3m mod 8.
inline Vec OddPairs(Vec even, Vec nextEven) {
  // Pair m + 1 beside pair m: dword 3m mod 8 takes dword 3m + 3 mod 8, the
  // next block's pair 0 for m = 7.
  const Vec after = _mm256_permutevar8x32_epi32(_mm256_blend_epi32(even, nextEven, 0x01),
                                                _mm256_setr_epi32(3, 4, 5, 6, 7, 0, 1, 2));
  return AvgUp(even, after);
}

// The fused kernels store chroma under dword masks (vpmaskmovd), so they
// neither read nor write luma: the even pairs into the block seen from byte
// 2, the odd pairs into the block seen from byte 8. Masked-off dwords are not
// written; each store's 32 bytes lie within pixels 0 .. 17 of the block,
// which the sweep only works on when the row has them, so no implementation
// can fault on a masked-off dword either. On the CPUs measured such a store
// costs what a plain one does, and it saves loading and blending the block.
inline Vec DwordMask(int bits) {
  return _mm256_setr_epi32(-(bits & 1), -(bits >> 1 & 1), -(bits >> 2 & 1), -(bits >> 3 & 1),
                           -(bits >> 4 & 1), -(bits >> 5 & 1), -(bits >> 6 & 1), -(bits >> 7 & 1));
}
inline void StoreDwords(char* p, int bits, Vec v) {
  _mm256_maskstore_epi32(reinterpret_cast<int*>(p), DwordMask(bits), v);
}

// A block's pairs from a vector of them, pair m at dword 3m mod 8, into the
// block seen from byte `from` (2: the even pairs, 8: the odd ones).
inline void StorePairs(YccPixel* block, int from, Vec pairs) {
  char* p = Bytes(block) + from;
  StoreDwords(p, kPairsFirst, pairs);
  StoreDwords(p + 32, kPairsSecond, pairs);
  StoreDwords(p + 64, kPairsThird, pairs);
}

// The odd pairs of a block stored from its even vector and the next block's:
// only their dwords are written.
inline void PutOddPairs(YccPixel* block, Vec even, Vec nextEven) {
  StorePairs(block, 8, OddPairs(even, nextEven));
}

// The block's chroma from its even vector (the vertical step's result) and
// the next block's (whose pair 0 is the right-hand neighbour of the last odd
// pixel): the even pairs stored where EvenPairs took them from, the odd
// pairs AvgUp of the even pairs beside them, as the horizontal pass makes
// them. Luma is not written.
inline void PutBlock(YccPixel* block, Vec even, Vec nextEven) {
  StorePairs(block, 2, even);
  PutOddPairs(block, even, nextEven);
}

// A vertical step and the horizontal pass in one, over the kRows rows a call
// stores, block by block, on the even vectors only: rows.Even(x, e) sets e[r]
// to the even vector of the block at x of row r as the call leaves it,
// rows.Row(r) is row r, and Rows::Kept(r) says its even pairs are left as
// they were (only its odd pairs are stored). Each block needs the next
// block's even vector, made before the block is stored, so no load waits on
// a store it overlaps. The sweep stops where that vector would reach column
// w and returns the column it stopped at, where the caller finishes the rows.
constexpr int32_t kReach = 2 * kPixels + 1;  // pixels a block reads
template <int kRows, typename Rows>
__attribute__((always_inline)) inline int32_t VerticalHorizontalSweep(int32_t w, const Rows& rows) {
  if (w < kReach) return 0;
  Vec even[kRows], next[kRows];
  rows.Even(0, even);
  int32_t x = 0;
  for (; x + kReach <= w; x += kPixels) {
    rows.Even(x + kPixels, next);
    _Pragma("GCC unroll 2") for (int r = 0; r < kRows; ++r) {
      if (Rows::Kept(r)) PutOddPairs(rows.Row(r) + x, even[r], next[r]);
      else PutBlock(rows.Row(r) + x, even[r], next[r]);
      even[r] = next[r];
    }
  }
  return x;
}

// dst = kAvg(a, b); a gets the horizontal pass only, its even pairs kept.
template <Vec (*kAvg)(Vec, Vec)>
struct AvgRow {
  YccPixel* dst;
  YccPixel* a;
  const YccPixel* b;
  ptrdiff_t ahead;
  void Even(int32_t x, Vec* e) const {
    if (ahead != 0) Prefetch(dst + x + ahead, kWrittenLines, b + x + ahead);
    e[1] = EvenPairs(a + x);
    e[0] = kAvg(e[1], EvenPairs(b + x));
  }
  YccPixel* Row(int r) const { return r == 0 ? dst : a; }
  static constexpr bool Kept(int r) { return r == 1; }
};

// Both rows = their kBlend.
template <void (*kBlend)(Vec&, Vec&)>
struct BlendRowPair {
  YccPixel* a;
  YccPixel* b;
  ptrdiff_t ahead;
  void Even(int32_t x, Vec* e) const {
    if (ahead != 0) Prefetch(a + x + ahead, kBlockLines, b + x + ahead);
    e[0] = EvenPairs(a + x);
    e[1] = EvenPairs(b + x);
    kBlend(e[0], e[1]);
  }
  YccPixel* Row(int r) const { return r == 0 ? a : b; }
  static constexpr bool Kept(int) { return false; }
};

// One row whose even pairs stay: the horizontal pass alone.
struct InPlaceRow {
  YccPixel* row;
  void Even(int32_t x, Vec* e) const { e[0] = EvenPairs(row + x); }
  YccPixel* Row(int) const { return row; }
  static constexpr bool Kept(int) { return true; }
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
void AvgUpHorizontalRow_AVX2(YccPixel* dst, YccPixel* a, const YccPixel* b, int32_t w,
                             ptrdiff_t ahead) {
  const int32_t x = VerticalHorizontalSweep<2>(w, AvgRow<AvgUp>{dst, a, b, ahead});
  AvgUpRow_SSE2(dst + x, a + x, b + x, w - x, 0);
  HorizontalRow_SSE2(dst + x, w - x);
  HorizontalRow_SSE2(a + x, w - x);
}

void AvgDownHorizontalRow_AVX2(YccPixel* dst, YccPixel* a, const YccPixel* b, int32_t w,
                               ptrdiff_t ahead) {
  const int32_t x = VerticalHorizontalSweep<2>(w, AvgRow<AvgDown>{dst, a, b, ahead});
  AvgDownRow_SSE2(dst + x, a + x, b + x, w - x, 0);
  HorizontalRow_SSE2(dst + x, w - x);
  HorizontalRow_SSE2(a + x, w - x);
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

// The horizontal pass alone; a block reads 33 pixels.
void HorizontalRow_AVX2(YccPixel* row, int32_t w) {
  const int32_t x = VerticalHorizontalSweep<1>(w, InPlaceRow{row});
  HorizontalRow_SSE2(row + x, w - x);
}

}  // namespace quorvel
