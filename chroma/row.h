// Row kernels: the building blocks of the fast path. Each works on columns
// 0 .. w-1 of whole rows, rewrites chroma only (luma comes out bit for bit as
// it went in; the AVX-512 versions never store to it at all) and reads
// nothing at column w or beyond. Rows passed to one call are distinct. A w
// below 1 is a no-op.
//
// Every signature is declared once here and shared by the plain C versions,
// the vector versions and the tests; the suffix names the instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/records.h"

namespace quorvel {

// The vertical kernels walk down the frame two or four rows per call, and
// the hardware prefetcher loses the rows at every call. A non-zero `ahead`
// (in pixels, a multiple of the pitch) asks the vector versions to prefetch,
// as they go along the row, the rows that lie `ahead` below the two that
// the call writes or reads last (dst and b, or both rows of a blend), which
// the next call needs. The caller passes 0 when those rows are not in the
// picture.

// dst = AvgUp(a, b) or AvgDown(a, b), chroma by chroma.
using AvgRowFn = void(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                      ptrdiff_t ahead);
// The progressive 3:1 blend across a pair boundary, both rows as they stood:
//   a = (3a + b + 2) >> 2,  b = (a + 3b + 2) >> 2.
using Blend31RowsFn = void(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead);
// The interlaced 5:3 / 7:1 blend within a field, both rows as they stood:
//   x = (5x + 3y + 4) >> 3,  y = (7y + x + 4) >> 3.
using Blend53RowsFn = void(YccPixel* x, YccPixel* y, int32_t w, ptrdiff_t ahead);
// The horizontal pass over one row.
using HorizontalRowFn = void(YccPixel* row, int32_t w);

AvgRowFn AvgUpRow_C, AvgUpRow_SSE2, AvgUpRow_AVX2, AvgUpRow_AVX512;
AvgRowFn AvgDownRow_C, AvgDownRow_SSE2, AvgDownRow_AVX2, AvgDownRow_AVX512;
Blend31RowsFn Blend31Rows_C, Blend31Rows_SSE2, Blend31Rows_AVX2, Blend31Rows_AVX512;
Blend53RowsFn Blend53Rows_C, Blend53Rows_SSE2, Blend53Rows_AVX2, Blend53Rows_AVX512;
HorizontalRowFn HorizontalRow_C, HorizontalRow_SSE2, HorizontalRow_AVX2, HorizontalRow_AVX512;

// A vertical step and the horizontal pass in one: the rows the vertical
// kernel writes (dst, or both rows of a blend) come out as from the vertical
// kernel followed by HorizontalRow on each, in one pass over them. Only the
// even columns of the rows read matter, so those rows' odd columns may have
// had the horizontal pass already. The averages also give the row above, a,
// the horizontal pass: it is read anyway, and the pass keeps the even
// columns every later vertical step reads.
using AvgHorizontalRowFn = void(YccPixel* dst, YccPixel* a, const YccPixel* b, int32_t w,
                                ptrdiff_t ahead);
AvgHorizontalRowFn AvgUpHorizontalRow_AVX2, AvgUpHorizontalRow_AVX512;
AvgHorizontalRowFn AvgDownHorizontalRow_AVX2, AvgDownHorizontalRow_AVX512;
Blend31RowsFn Blend31HorizontalRows_AVX2, Blend31HorizontalRows_AVX512;
Blend53RowsFn Blend53HorizontalRows_AVX2, Blend53HorizontalRows_AVX512;

// dst takes the chroma of src: edge rows only, one or two per frame.
void CopyChromaRow(YccPixel* dst, const YccPixel* src, int32_t w);

}  // namespace quorvel
