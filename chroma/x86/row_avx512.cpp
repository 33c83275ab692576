// The row kernels with AVX-512 (F and BW), thirty-two pixels (three vectors)
// at a time, and the vertical steps fused with the horizontal pass. Every
// store is masked to the Cb and Cr words it rewrites, so luma is never
// written, and the last columns are loaded and stored under masks too:
// nothing at column w or beyond is read or written. On the template of every
// level's file (vector_math.h), except that
//   - the vertical steps run the shared loops on whole blocks and finish the
//     row here, one block loaded and stored under masks, rather than handing
//     the last columns to a lower level (which would write luma);
//   - the fused kernels gather the even pixels' Cb/Cr pairs with word
//     permutes, 32 pixels to a vector, where AVX2 blends dwords, and their
//     sweep takes the row's last block under masks too.
// GCC 12's _mm512_undefined_epi32, behind several of the intrinsics used
// here, reads itself uninitialised by design; its warning says nothing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "chroma/row.h"

namespace quorvel {
namespace {
namespace avx512 {  // names the out-of-line copies an unoptimised build makes

using Vec = __m512i;
constexpr int kVecBytes = 64;
inline Vec Load(const void* p) { return _mm512_loadu_si512(p); }
// Only the lanes the mask takes are written: `kept` is not needed.
inline void StoreSelect(void* p, Vec mask, Vec taken, Vec) {
  _mm512_mask_storeu_epi16(p, _mm512_movepi16_mask(mask), taken);
}
inline Vec Xor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm512_or_si512(a, b); }
inline Vec And(Vec a, Vec b) { return _mm512_and_si512(a, b); }
inline Vec AndNot(Vec a, Vec b) { return _mm512_andnot_si512(a, b); }
inline Vec AddW(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
inline Vec SubW(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
inline Vec AvgUW(Vec a, Vec b) { return _mm512_avg_epu16(a, b); }
template <int n>
inline Vec SraW(Vec v) {
  return _mm512_srai_epi16(v, n);
}
template <int n>
inline Vec SrlW(Vec v) {
  return _mm512_srli_epi16(v, n);
}
inline Vec SplatW(int16_t v) { return _mm512_set1_epi16(v); }
// A row the kernel only writes (the averages' dst) gets the first line of a
// block prefetched: more cost time on a frame in cache and gained little
// from memory (measured).
constexpr int kWrittenLines = 1;

#include "chroma/x86/vector_math.h"
#include "chroma/x86/vector_rows.h"

inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// Word g of a block is component g % 3 (0 luma, 1 Cb, 2 Cr) of pixel g / 3.
// Vector k of a block holds words 32k .. 32k + 31.
struct WordIndex {
  alignas(64) int16_t lane[32];
};
template <typename Lane>
constexpr WordIndex MakeIndex(Lane lane) {
  WordIndex v{};
  for (int i = 0; i < 32; ++i) v.lane[i] = int16_t(lane(i));
  return v;
}
template <typename Take>
constexpr uint32_t MakeMask(Take take) {
  uint32_t m = 0;
  for (int i = 0; i < 32; ++i) m |= take(i) ? uint32_t(1) << i : 0;
  return m;
}
constexpr bool IsChroma(int g) { return g % 3 != 0; }
constexpr bool IsOddChroma(int g) { return g % 3 != 0 && g / 3 % 2 == 1; }

// The Cb/Cr pairs of the even pixels of a block, pixel 2m's at lanes 2m and
// 2m + 1 of one vector ("the even vector"): word 6m + 1 + lane % 2 of the
// block. Lanes 0-21 come from the first two vectors, 22-31 from the third.
constexpr int EvenWord(int lane) { return 6 * (lane / 2) + 1 + lane % 2; }
constexpr WordIndex kEvenFromFirstTwo =
    MakeIndex([](int l) { return EvenWord(l) < 64 ? EvenWord(l) : 0; });
constexpr WordIndex kEvenFromThird =
    MakeIndex([](int l) { return EvenWord(l) >= 64 ? EvenWord(l) - 64 : 0; });
constexpr uint32_t kEvenThirdLanes = MakeMask([](int l) { return EvenWord(l) >= 64; });

// Vector k of a block from the even vector and the odd vector (the pairs of
// pixels 2m + 1 likewise): lanes 0-31 of the index pick from the even vector,
// 32-63 from the odd one; luma lanes pick anything, they are not stored.
constexpr int BlockWord(int g) {
  const int pair = g / 3 / 2 * 2 + g % 3 - 1;
  return g % 3 == 0 ? 0 : g / 3 % 2 == 0 ? pair : 32 + pair;
}
constexpr WordIndex kBlockWords[3] = {MakeIndex([](int i) { return BlockWord(i); }),
                                      MakeIndex([](int i) { return BlockWord(32 + i); }),
                                      MakeIndex([](int i) { return BlockWord(64 + i); })};
constexpr uint32_t kChromaWords[3] = {MakeMask([](int i) { return IsChroma(i); }),
                                      MakeMask([](int i) { return IsChroma(32 + i); }),
                                      MakeMask([](int i) { return IsChroma(64 + i); })};
constexpr uint32_t kOddChromaWords[3] = {MakeMask([](int i) { return IsOddChroma(i); }),
                                         MakeMask([](int i) { return IsOddChroma(32 + i); }),
                                         MakeMask([](int i) { return IsOddChroma(64 + i); })};

inline Vec Index(const WordIndex& i) { return _mm512_load_si512(i.lane); }

// The words of vector k that lie in the first n pixels of a block.
inline __mmask32 Words(int32_t n, int k) {
  const int32_t words = 3 * n - 32 * k;
  if (words >= 32) return __mmask32(~uint32_t(0));
  return words <= 0 ? __mmask32(0) : __mmask32((uint32_t(1) << words) - 1);
}

// A block of one row, its first n pixels (at most 32) loaded; the lanes
// beyond them are zero and nothing beyond them is read.
struct Block {
  Vec v[3];
  Block(const YccPixel* p, int32_t n) {
    const int16_t* words = reinterpret_cast<const int16_t*>(p);
    if (n >= kPixels) {
      LoadBlock(p, v);
    } else {
      v[0] = _mm512_maskz_loadu_epi16(Words(n, 0), words);
      v[1] = _mm512_maskz_loadu_epi16(Words(n, 1), words + 32);
      v[2] = _mm512_maskz_loadu_epi16(Words(n, 2), words + 64);
    }
  }
  Vec Even() const {
    const Vec first = _mm512_permutex2var_epi16(v[0], Index(kEvenFromFirstTwo), v[1]);
    return _mm512_mask_permutexvar_epi16(first, kEvenThirdLanes, Index(kEvenFromThird), v[2]);
  }
};

// Stores the words of vector k of a block at p, as far as `mask` and the
// first n pixels allow.
inline void StoreWords(YccPixel* p, int32_t n, int k, uint32_t mask, Vec v) {
  int16_t* words = reinterpret_cast<int16_t*>(p) + 32 * k;
  _mm512_mask_storeu_epi16(words, __mmask32(mask) & Words(n, k), v);
}

// --- Vertical steps alone: the shared loops, then the row's last block -----

// The last n (< kPixels) pixels of a row after the shared loops' whole
// blocks, loaded and stored under masks.
template <Vec (*kAvg)(Vec, Vec)>
inline void AvgTail(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t n) {
  const Block ba(a, n), bb(b, n);
  _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
    StoreWords(dst, n, k, kChromaWords[k], kAvg(ba.v[k], bb.v[k]));
  }
}

template <void (*kBlend)(Vec&, Vec&)>
inline void BlendTail(YccPixel* a, YccPixel* b, int32_t n) {
  Block ba(a, n), bb(b, n);
  _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
    kBlend(ba.v[k], bb.v[k]);
    StoreWords(a, n, k, kChromaWords[k], ba.v[k]);
    StoreWords(b, n, k, kChromaWords[k], bb.v[k]);
  }
}

// --- The horizontal pass, alone or after a vertical step ----------------------

// Runs the horizontal pass over kRows rows whose even columns' chroma comes
// from `rows`, block by block:
//   rows.Even(x, n, even) sets even[r] to the even vector of row r for the n
//     pixels (at most 32) from column x;
//   rows.Put(x, n, even, odd) stores the first n pixels of the block at x
//     from its even and odd vectors.
// The odd pixel 2m + 1 takes AvgUp of pixels 2m and 2m + 2: the even vector
// and the same moved down one pair, with the next block's first pair on top.
// So each block's even vector is made before the block before it is stored,
// and no load waits on a store it overlaps. The last column of an even width
// copies the one before it.
template <int kRows, typename Rows>
__attribute__((always_inline)) inline void HorizontalSweep(int32_t w, const Rows rows) {
  Vec even[kRows], next[kRows], odd[kRows];
  rows.Even(0, Min(w, kPixels), even);
  for (int32_t x = 0;; x += kPixels) {
    const int32_t n = w - x;
    if (n > kPixels) {
      rows.Even(x + kPixels, Min(n - kPixels, kPixels), next);
      _Pragma("GCC unroll 2") for (int r = 0; r < kRows; ++r) {
        odd[r] = AvgUp(even[r], _mm512_alignr_epi32(next[r], even[r], 1));
      }
      rows.Put(x, kPixels, even, odd);
      _Pragma("GCC unroll 2") for (int r = 0; r < kRows; ++r) even[r] = next[r];
    } else {
      _Pragma("GCC unroll 2") for (int r = 0; r < kRows; ++r) {
        odd[r] = AvgUp(even[r], _mm512_alignr_epi32(even[r], even[r], 1));
        if (n % 2 == 0) {
          odd[r] = _mm512_mask_mov_epi32(odd[r], __mmask16(1u << (n / 2 - 1)), even[r]);
        }
      }
      rows.Put(x, n, even, odd);
      return;
    }
  }
}

inline Vec BlockVector(int k, Vec even, Vec odd) {
  return _mm512_permutex2var_epi16(even, Index(kBlockWords[k]), odd);
}

// The horizontal pass over one row in place: only the odd pixels' chroma is
// stored.
struct InPlaceRow {
  YccPixel* row;
  void Even(int32_t x, int32_t n, Vec* even) const { even[0] = Block(row + x, n).Even(); }
  void Put(int32_t x, int32_t n, const Vec* even, const Vec* odd) const {
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      StoreWords(row + x, n, k, kOddChromaWords[k], BlockVector(k, even[0], odd[0]));
    }
  }
};

// dst = the horizontal pass over kAvg(a, b), dst only written; a gets the
// horizontal pass, only its odd pixels' chroma stored.
template <Vec (*kAvg)(Vec, Vec)>
struct AvgRow {
  YccPixel* dst;
  YccPixel* a;
  const YccPixel* b;
  ptrdiff_t ahead;
  void Even(int32_t x, int32_t n, Vec* even) const {
    if (ahead != 0 && n == kPixels) Prefetch(dst + x + ahead, kWrittenLines, b + x + ahead);
    even[1] = Block(a + x, n).Even();
    even[0] = kAvg(even[1], Block(b + x, n).Even());
  }
  void Put(int32_t x, int32_t n, const Vec* even, const Vec* odd) const {
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      StoreWords(dst + x, n, k, kChromaWords[k], BlockVector(k, even[0], odd[0]));
      StoreWords(a + x, n, k, kOddChromaWords[k], BlockVector(k, even[1], odd[1]));
    }
  }
};

// Both rows = the horizontal pass over their kBlend.
template <void (*kBlend)(Vec&, Vec&)>
struct BlendRowPair {
  YccPixel* a;
  YccPixel* b;
  ptrdiff_t ahead;
  void Even(int32_t x, int32_t n, Vec* even) const {
    if (ahead != 0 && n == kPixels) Prefetch(a + x + ahead, kBlockLines, b + x + ahead);
    even[0] = Block(a + x, n).Even();
    even[1] = Block(b + x, n).Even();
    kBlend(even[0], even[1]);
  }
  void Put(int32_t x, int32_t n, const Vec* even, const Vec* odd) const {
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      StoreWords(a + x, n, k, kChromaWords[k], BlockVector(k, even[0], odd[0]));
      StoreWords(b + x, n, k, kChromaWords[k], BlockVector(k, even[1], odd[1]));
    }
  }
};

}  // namespace avx512
}  // namespace
using namespace avx512;

void AvgUpRow_AVX512(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                     ptrdiff_t ahead) {
  const int32_t x = AvgRows<AvgUp>(dst, a, b, w, ahead);
  if (x < w) AvgTail<AvgUp>(dst + x, a + x, b + x, w - x);
}

void AvgDownRow_AVX512(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                       ptrdiff_t ahead) {
  const int32_t x = AvgRows<AvgDown>(dst, a, b, w, ahead);
  if (x < w) AvgTail<AvgDown>(dst + x, a + x, b + x, w - x);
}

void Blend31Rows_AVX512(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  const int32_t x = BlendRows<Blend31>(a, b, w, ahead);
  if (x < w) BlendTail<Blend31>(a + x, b + x, w - x);
}

void Blend53Rows_AVX512(YccPixel* x, YccPixel* y, int32_t w, ptrdiff_t ahead) {
  const int32_t i = BlendRows<Blend53>(x, y, w, ahead);
  if (i < w) BlendTail<Blend53>(x + i, y + i, w - i);
}

void HorizontalRow_AVX512(YccPixel* row, int32_t w) {
  if (w < 2) return;
  HorizontalSweep<1>(w, InPlaceRow{row});
}

void AvgUpHorizontalRow_AVX512(YccPixel* dst, YccPixel* a, const YccPixel* b, int32_t w,
                               ptrdiff_t ahead) {
  if (w < 1) return;
  HorizontalSweep<2>(w, AvgRow<AvgUp>{dst, a, b, ahead});
}

void AvgDownHorizontalRow_AVX512(YccPixel* dst, YccPixel* a, const YccPixel* b, int32_t w,
                                 ptrdiff_t ahead) {
  if (w < 1) return;
  HorizontalSweep<2>(w, AvgRow<AvgDown>{dst, a, b, ahead});
}

void Blend31HorizontalRows_AVX512(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  if (w < 1) return;
  HorizontalSweep<2>(w, BlendRowPair<Blend31>{a, b, ahead});
}

void Blend53HorizontalRows_AVX512(YccPixel* x, YccPixel* y, int32_t w, ptrdiff_t ahead) {
  if (w < 1) return;
  HorizontalSweep<2>(w, BlendRowPair<Blend53>{x, y, ahead});
}

}  // namespace quorvel
