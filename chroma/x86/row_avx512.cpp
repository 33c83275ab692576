// The row kernels with AVX-512 (F and BW), thirty-two pixels (three vectors)
// at a time. Every store is masked to the Cb and Cr words it rewrites, so
// luma is never written, and the last columns are loaded and stored under
// masks too: nothing at column w or beyond is read or written. This file is
// built with -mavx512bw: nothing in it is visible outside except the _AVX512
// kernels, and it includes the shared vector code only inside its own unnamed
// namespace, so no AVX-512 instruction can end up in code that runs before
// the dispatcher has checked the CPU.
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

constexpr int32_t kPixels = 32;  // per block: 96 words, three vectors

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
constexpr uint32_t kChroma[3] = {MakeMask([](int i) { return IsChroma(i); }),
                                 MakeMask([](int i) { return IsChroma(32 + i); }),
                                 MakeMask([](int i) { return IsChroma(64 + i); })};
constexpr uint32_t kOddChroma[3] = {MakeMask([](int i) { return IsOddChroma(i); }),
                                    MakeMask([](int i) { return IsOddChroma(32 + i); }),
                                    MakeMask([](int i) { return IsOddChroma(64 + i); })};

inline __m512i Index(const WordIndex& i) { return _mm512_load_si512(i.lane); }

// The words of vector k that lie in the first n pixels of a block.
inline __mmask32 Words(int32_t n, int k) {
  const int32_t words = 3 * n - 32 * k;
  if (words >= 32) return __mmask32(~uint32_t(0));
  return words <= 0 ? __mmask32(0) : __mmask32((uint32_t(1) << words) - 1);
}

// A block of one row, its first n pixels (at most 32) loaded; the lanes
// beyond them are zero and nothing beyond them is read.
struct Block {
  __m512i v[3];
  Block(const YccPixel* p, int32_t n) {
    const int16_t* words = reinterpret_cast<const int16_t*>(p);
    if (n >= kPixels) {
      v[0] = _mm512_loadu_si512(words);
      v[1] = _mm512_loadu_si512(words + 32);
      v[2] = _mm512_loadu_si512(words + 64);
    } else {
      v[0] = _mm512_maskz_loadu_epi16(Words(n, 0), words);
      v[1] = _mm512_maskz_loadu_epi16(Words(n, 1), words + 32);
      v[2] = _mm512_maskz_loadu_epi16(Words(n, 2), words + 64);
    }
  }
  __m512i Even() const {
    const __m512i first = _mm512_permutex2var_epi16(v[0], Index(kEvenFromFirstTwo), v[1]);
    return _mm512_mask_permutexvar_epi16(first, kEvenThirdLanes, Index(kEvenFromThird), v[2]);
  }
};

// Stores the words of vector k of a block at p, as far as `mask` and the
// first n pixels allow.
inline void Store(YccPixel* p, int32_t n, int k, uint32_t mask, __m512i v) {
  int16_t* words = reinterpret_cast<int16_t*>(p) + 32 * k;
  _mm512_mask_storeu_epi16(words, __mmask32(mask) & Words(n, k), v);
}

// The first kLines of the three lines of a block at p, in a row the next
// call needs, into the cache. A row the kernel reads gets every line; a row
// it only writes (the averages' dst) the first line, since prefetching more
// of it cost time on a frame in cache and gained little from memory
// (measured).
template <int kLines>
inline void Prefetch(const YccPixel* p) {
  const char* bytes = reinterpret_cast<const char*>(p);
  _Pragma("GCC unroll 3") for (int line = 0; line < kLines; ++line) {
    _mm_prefetch(bytes + 64 * line, _MM_HINT_T0);
  }
}

using Vec = __m512i;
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

#include "chroma/x86/vector_math.h"

// --- Vertical steps alone ----------------------------------------------------

template <__m512i (*kAvg)(__m512i, __m512i)>
inline void AvgRows(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                    ptrdiff_t ahead) {
  for (int32_t x = 0; x < w; x += kPixels) {
    const int32_t n = Min(w - x, kPixels);
    if (ahead != 0 && n == kPixels) {
      Prefetch<1>(dst + x + ahead);
      Prefetch<3>(b + x + ahead);
    }
    const Block ba(a + x, n), bb(b + x, n);
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      Store(dst + x, n, k, kChroma[k], kAvg(ba.v[k], bb.v[k]));
    }
  }
}

template <void (*kBlend)(__m512i&, __m512i&)>
inline void BlendRows(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  for (int32_t x = 0; x < w; x += kPixels) {
    const int32_t n = Min(w - x, kPixels);
    if (ahead != 0 && n == kPixels) {
      Prefetch<3>(a + x + ahead);
      Prefetch<3>(b + x + ahead);
    }
    Block ba(a + x, n), bb(b + x, n);
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      kBlend(ba.v[k], bb.v[k]);
      Store(a + x, n, k, kChroma[k], ba.v[k]);
      Store(b + x, n, k, kChroma[k], bb.v[k]);
    }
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
  __m512i even[kRows], next[kRows], odd[kRows];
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

inline __m512i BlockVector(int k, __m512i even, __m512i odd) {
  return _mm512_permutex2var_epi16(even, Index(kBlockWords[k]), odd);
}

// The horizontal pass over one row in place: only the odd pixels' chroma is
// stored.
struct InPlaceRow {
  YccPixel* row;
  void Even(int32_t x, int32_t n, __m512i* even) const { even[0] = Block(row + x, n).Even(); }
  void Put(int32_t x, int32_t n, const __m512i* even, const __m512i* odd) const {
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      Store(row + x, n, k, kOddChroma[k], BlockVector(k, even[0], odd[0]));
    }
  }
};

// dst = the horizontal pass over kAvg(a, b), dst only written; a gets the
// horizontal pass, only its odd pixels' chroma stored.
template <__m512i (*kAvg)(__m512i, __m512i)>
struct AvgRow {
  YccPixel* dst;
  YccPixel* a;
  const YccPixel* b;
  ptrdiff_t ahead;
  void Even(int32_t x, int32_t n, __m512i* even) const {
    if (ahead != 0 && n == kPixels) {
      Prefetch<1>(dst + x + ahead);
      Prefetch<3>(b + x + ahead);
    }
    even[1] = Block(a + x, n).Even();
    even[0] = kAvg(even[1], Block(b + x, n).Even());
  }
  void Put(int32_t x, int32_t n, const __m512i* even, const __m512i* odd) const {
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      Store(dst + x, n, k, kChroma[k], BlockVector(k, even[0], odd[0]));
      Store(a + x, n, k, kOddChroma[k], BlockVector(k, even[1], odd[1]));
    }
  }
};

// Both rows = the horizontal pass over their kBlend.
template <void (*kBlend)(__m512i&, __m512i&)>
struct BlendRowPair {
  YccPixel* a;
  YccPixel* b;
  ptrdiff_t ahead;
  void Even(int32_t x, int32_t n, __m512i* even) const {
    if (ahead != 0 && n == kPixels) {
      Prefetch<3>(a + x + ahead);
      Prefetch<3>(b + x + ahead);
    }
    even[0] = Block(a + x, n).Even();
    even[1] = Block(b + x, n).Even();
    kBlend(even[0], even[1]);
  }
  void Put(int32_t x, int32_t n, const __m512i* even, const __m512i* odd) const {
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      Store(a + x, n, k, kChroma[k], BlockVector(k, even[0], odd[0]));
      Store(b + x, n, k, kChroma[k], BlockVector(k, even[1], odd[1]));
    }
  }
};

}  // namespace avx512
}  // namespace
using namespace avx512;

void AvgUpRow_AVX512(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                     ptrdiff_t ahead) {
  AvgRows<AvgUp>(dst, a, b, w, ahead);
}

void AvgDownRow_AVX512(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                       ptrdiff_t ahead) {
  AvgRows<AvgDown>(dst, a, b, w, ahead);
}

void Blend31Rows_AVX512(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  BlendRows<Blend31>(a, b, w, ahead);
}

void Blend53Rows_AVX512(YccPixel* x, YccPixel* y, int32_t w, ptrdiff_t ahead) {
  BlendRows<Blend53>(x, y, w, ahead);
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
