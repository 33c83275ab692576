// The row kernels with SSE2, eight pixels (three vectors) at a time; the
// columns left over go to the C versions. Vectors carry whole pixels, luma
// included, and every store puts the loaded luma back unchanged. On the
// template of every level's file (vector_math.h).
#include <emmintrin.h>

#include <cstring>

#include "chroma/row.h"

namespace quorvel {
namespace {
namespace sse2 {  // names the out-of-line copies an unoptimised build makes

using Vec = __m128i;
constexpr int kVecBytes = 16;
inline Vec Load(const void* p) { return _mm_loadu_si128(static_cast<const Vec*>(p)); }
inline void Store(void* p, Vec v) { _mm_storeu_si128(static_cast<Vec*>(p), v); }
inline Vec Xor(Vec a, Vec b) { return _mm_xor_si128(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
inline Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
inline Vec AndNot(Vec a, Vec b) { return _mm_andnot_si128(a, b); }
inline Vec AddW(Vec a, Vec b) { return _mm_add_epi16(a, b); }
inline Vec SubW(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
inline Vec AvgUW(Vec a, Vec b) { return _mm_avg_epu16(a, b); }
template <int n>
inline Vec SraW(Vec v) {
  return _mm_srai_epi16(v, n);
}
template <int n>
inline Vec SrlW(Vec v) {
  return _mm_srli_epi16(v, n);
}
inline Vec SplatW(int16_t v) { return _mm_set1_epi16(v); }
inline void StoreSelect(void* p, Vec mask, Vec taken, Vec kept) {
  Store(p, Or(And(mask, taken), AndNot(mask, kept)));
}
constexpr int kWrittenLines = 1;  // the whole block

#include "chroma/x86/vector_math.h"
#include "chroma/x86/vector_rows.h"

// Dword shuffles of two vectors: {a[i], a[j], b[k], b[l]}.
template <int i, int j, int k, int l>
inline __m128i Pick(__m128i a, __m128i b) {
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(l, k, j, i)));
}

}  // namespace sse2
}  // namespace
using namespace sse2;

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

// The odd pixels' Cb/Cr pairs of a block are dword 2 of its first vector,
// dword 1 of the second and dwords 0 and 3 of the third; the even pixels'
// pairs, seen from byte 2, are dwords 0 and 3 of the first vector, 2 of the
// second and 1 of the third. Gathered into one vector each, the odd pairs are
// AvgUp of the even pairs beside them (the last one's right-hand neighbour is
// pixel 8's pair) and go back into the loaded block. All of a block's loads
// come before its stores and none overlaps the stores before it, so no load
// waits on a store; a block reads pixel 8.
void HorizontalRow_SSE2(YccPixel* row, int32_t w) {
  int32_t x = 0;
  for (; x + kPixels + 1 <= w; x += kPixels) {
    char* p = reinterpret_cast<char*>(row + x);
    const __m128i c0 = Load(p), c1 = Load(p + 16), c2 = Load(p + 32);
    const __m128i even =
        Pick<0, 3, 0, 2>(Load(p + 2), Pick<2, 2, 1, 1>(Load(p + 18), Load(p + 34)));
    int32_t pair8;
    std::memcpy(&pair8, p + 50, sizeof pair8);
    // {even[1], even[2], even[3], pixel 8's pair}
    const __m128i after = Pick<1, 2, 0, 2>(even, Pick<3, 3, 0, 0>(even, _mm_cvtsi32_si128(pair8)));
    const __m128i odd = AvgUp(even, after);
    Store(p, Pick<0, 1, 0, 2>(c0, Pick<0, 0, 3, 3>(odd, c0)));
    Store(p + 16, Pick<0, 2, 2, 3>(Pick<0, 0, 1, 1>(c1, odd), c1));
    const __m128i odd23 = Pick<2, 3, 1, 2>(odd, c2);  // {odd[2], odd[3], c2[1], c2[2]}
    Store(p + 32, _mm_shuffle_epi32(odd23, _MM_SHUFFLE(1, 3, 2, 0)));
  }
  HorizontalRow_C(row + x, w - x);
}

}  // namespace quorvel
