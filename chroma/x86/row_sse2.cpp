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

inline __m128i Mask(const BlockMasks& m, int k) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m.lane + 8 * k));
}
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
// One block (48 bytes, so every line in turn) of each of two rows, the
// next call's, into the cache.
inline void Prefetch(const YccPixel* a, const YccPixel* b) {
  _mm_prefetch(reinterpret_cast<const char*>(a), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(b), _MM_HINT_T0);
}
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

// The weighted blends are chains of floor averages, exact in 16 bits:
//   (3a + b + 2) >> 2 = FU(a, FD(a, b))
//   (5x + 3y + 4) >> 3 = FU(x, FD(y, FD(x, y))),  (x + 7y + 4) >> 3 = FU(y, FD(y, FD(x, y)))
// with FU(a, b) = (a + b + 1) >> 1 and FD(a, b) = (a + b) >> 1. Offset by
// 0x8000 the values are unsigned and FU is pavgw; FD(a, b) = ~FU(~a, ~b).
struct Biased {
  __m128i value;  // v ^ 0x8000
  __m128i inverse;  // ~(v ^ 0x8000) = v ^ 0x7fff
  explicit Biased(__m128i v)
      : value(_mm_xor_si128(v, _mm_set1_epi16(-0x8000))),
        inverse(_mm_xor_si128(v, _mm_set1_epi16(0x7fff))) {}
};
inline __m128i Unbias(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi16(-0x8000)); }
inline __m128i Not(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi16(-1)); }

inline void Blend31(__m128i& a, __m128i& b) {
  const Biased ba(a), bb(b);
  const __m128i m = Not(_mm_avg_epu16(ba.inverse, bb.inverse));  // FD(a, b), biased
  a = Unbias(_mm_avg_epu16(ba.value, m));
  b = Unbias(_mm_avg_epu16(bb.value, m));
}

inline void Blend53(__m128i& x, __m128i& y) {
  const Biased bx(x), by(y);
  const __m128i notM = _mm_avg_epu16(bx.inverse, by.inverse);  // ~FD(x, y), biased
  const __m128i n = Not(_mm_avg_epu16(by.inverse, notM));     // FD(y, FD(x, y)), biased
  x = Unbias(_mm_avg_epu16(bx.value, n));
  y = Unbias(_mm_avg_epu16(by.value, n));
}

template <__m128i (*kAvg)(__m128i, __m128i)>
inline int32_t AvgRows(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                       ptrdiff_t ahead) {
  int32_t x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    if (ahead != 0) Prefetch(dst + x + ahead, b + x + ahead);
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

template <void (*kBlend)(__m128i&, __m128i&)>
inline int32_t BlendRows(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  int32_t x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    if (ahead != 0) Prefetch(a + x + ahead, b + x + ahead);
    for (int k = 0; k < 3; ++k) {
      char* pa = reinterpret_cast<char*>(a + x) + 16 * k;
      char* pb = reinterpret_cast<char*>(b + x) + 16 * k;
      const __m128i va = Load(pa), vb = Load(pb);
      __m128i na = va, nb = vb;
      kBlend(na, nb);
      const __m128i m = Mask(kChroma, k);
      Store(pa, Select(m, na, va));
      Store(pb, Select(m, nb, vb));
    }
  }
  return x;
}

// Dword shuffles of two vectors: {a[i], a[j], b[k], b[l]}.
template <int i, int j, int k, int l>
inline __m128i Pick(__m128i a, __m128i b) {
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(l, k, j, i)));
}

}  // namespace

void AvgUpRow_SSE2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                  ptrdiff_t ahead) {
  const int32_t x = AvgRows<AvgUp>(dst, a, b, w, ahead);
  AvgUpRow_C(dst + x, a + x, b + x, w - x, 0);
}

void AvgDownRow_SSE2(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                    ptrdiff_t ahead) {
  const int32_t x = AvgRows<AvgDown>(dst, a, b, w, ahead);
  AvgDownRow_C(dst + x, a + x, b + x, w - x, 0);
}

void Blend31Rows_SSE2(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  const int32_t x = BlendRows<Blend31>(a, b, w, ahead);
  Blend31Rows_C(a + x, b + x, w - x, 0);
}

void Blend53Rows_SSE2(YccPixel* x, YccPixel* y, int32_t w, ptrdiff_t ahead) {
  const int32_t i = BlendRows<Blend53>(x, y, w, ahead);
  Blend53Rows_C(x + i, y + i, w - i, 0);
}

// Lane g of a block takes AvgUp(lane g - 3, lane g + 3) where g is the Cb or
// Cr of an odd pixel. Those are dword 2 of the first vector, dword 1 of the
// second and dwords 0 and 3 of the third: together one vector, so the
// neighbours are gathered into one pair and averaged once. All of a block's
// loads come before its stores and none reaches back into the block before
// it, so no load waits on a store it overlaps. The right-hand neighbours
// reach into pixel 8, so a block needs one pixel after it.
void HorizontalRow_SSE2(YccPixel* row, int32_t w) {
  int32_t x = 0;
  for (; x + kPixels + 1 <= w; x += kPixels) {
    char* p = reinterpret_cast<char*>(row + x);
    const __m128i c0 = Load(p), c1 = Load(p + 16), c2 = Load(p + 32);
    const __m128i l0 = _mm_slli_si128(c0, 6), l1 = Load(p + 10), l2 = Load(p + 26);
    const __m128i r0 = Load(p + 6), r1 = Load(p + 22), r2 = Load(p + 38);
    // {v2[0], v1[1], v0[2], v2[3]}
    const auto gather = [](__m128i v0, __m128i v1, __m128i v2) {
      return Pick<0, 2, 0, 2>(Pick<0, 0, 1, 1>(v2, v1), Pick<2, 2, 3, 3>(v0, v2));
    };
    const __m128i odd = AvgUp(gather(l0, l1, l2), gather(r0, r1, r2));
    Store(p, Pick<0, 1, 0, 2>(c0, Pick<2, 2, 3, 3>(odd, c0)));
    Store(p + 16, Pick<0, 2, 2, 3>(Pick<0, 0, 1, 1>(c1, odd), c1));
    const __m128i odd03 = Pick<0, 3, 1, 2>(odd, c2);  // {odd[0], odd[3], c2[1], c2[2]}
    Store(p + 32, _mm_shuffle_epi32(odd03, _MM_SHUFFLE(1, 3, 2, 0)));
  }
  HorizontalRow_C(row + x, w - x);
}

}  // namespace quorvel
