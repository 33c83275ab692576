// The row kernels in plain C++: the formulas of the reference kernels, one
// pixel at a time. They are the lowest dispatch level and finish the columns
// the vector versions leave over; they do not prefetch.
#include "chroma/chroma_math.h"
#include "chroma/row.h"

namespace quorvel {

void AvgUpRow_C(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w, ptrdiff_t) {
  for (int32_t x = 0; x < w; ++x) {
    dst[x].cb = AvgUp(a[x].cb, b[x].cb);
    dst[x].cr = AvgUp(a[x].cr, b[x].cr);
  }
}

void AvgDownRow_C(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w, ptrdiff_t) {
  for (int32_t x = 0; x < w; ++x) {
    dst[x].cb = AvgDown(a[x].cb, b[x].cb);
    dst[x].cr = AvgDown(a[x].cr, b[x].cr);
  }
}

void Blend31Rows_C(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t) {
  for (int32_t x = 0; x < w; ++x) {
    const int32_t acb = a[x].cb, bcb = b[x].cb, acr = a[x].cr, bcr = b[x].cr;
    a[x].cb = Floor(3 * acb + bcb + 2, 2);
    b[x].cb = Floor(acb + 3 * bcb + 2, 2);
    a[x].cr = Floor(3 * acr + bcr + 2, 2);
    b[x].cr = Floor(acr + 3 * bcr + 2, 2);
  }
}

void Blend53Rows_C(YccPixel* x, YccPixel* y, int32_t w, ptrdiff_t) {
  for (int32_t i = 0; i < w; ++i) {
    const int32_t xcb = x[i].cb, ycb = y[i].cb, xcr = x[i].cr, ycr = y[i].cr;
    x[i].cb = Floor(5 * xcb + 3 * ycb + 4, 3);
    y[i].cb = Floor(7 * ycb + xcb + 4, 3);
    x[i].cr = Floor(5 * xcr + 3 * ycr + 4, 3);
    y[i].cr = Floor(7 * ycr + xcr + 4, 3);
  }
}

// Odd columns from the even ones beside them; the last column of an even
// width copies the one before it.
void HorizontalRow_C(YccPixel* p, int32_t w) {
  if (w < 2) return;
  int32_t j = 0;
  for (; j < w - 2; j += 2) {
    p[j + 1].cb = AvgUp(p[j].cb, p[j + 2].cb);
    p[j + 1].cr = AvgUp(p[j].cr, p[j + 2].cr);
  }
  if (j + 1 < w) CopyChroma(p[j + 1], p[j]);
}

void CopyChromaRow(YccPixel* dst, const YccPixel* src, int32_t w) {
  for (int32_t x = 0; x < w; ++x) CopyChroma(dst[x], src[x]);
}

}  // namespace quorvel
