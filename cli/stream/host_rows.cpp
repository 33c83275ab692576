#include "cli/stream/host_rows.h"

#include <algorithm>

namespace quorvel::cli {
namespace {

// One row spread: chroma sample i on columns 2i and 2i + 1.
template <typename T>
void SpreadRowC(const T* y, const T* cb, const T* cr, int32_t w, int bias, YccPixel* dst) {
  for (int32_t x = 0; x < w; ++x) {
    dst[x] = YccPixel{static_cast<int16_t>(y[x] - bias), static_cast<int16_t>(cb[x / 2] - bias),
                      static_cast<int16_t>(cr[x / 2] - bias)};
  }
}

// One row gathered; values outside the range clamp to 0 .. max.
template <typename T>
void GatherRowC(const YccPixel* src, int32_t w, int bias, int max, T* y, T* cb, T* cr) {
  for (int32_t x = 0; x < w; ++x) {
    y[x] = static_cast<T>(std::clamp(src[x].y + bias, 0, max));
    cb[x] = static_cast<T>(std::clamp(src[x].cb + bias, 0, max));
    cr[x] = static_cast<T>(std::clamp(src[x].cr + bias, 0, max));
  }
}

}  // namespace

void SpreadRow8_C(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t w,
                  YccPixel* dst) {
  SpreadRowC(y, cb, cr, w, 128, dst);
}
void SpreadRow16_C(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, int32_t w, int bits,
                   YccPixel* dst) {
  SpreadRowC(y, cb, cr, w, SampleBias(bits), dst);
}
void GatherRow8_C(const YccPixel* src, int32_t w, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  GatherRowC(src, w, 128, 255, y, cb, cr);
}
void GatherRow16_C(const YccPixel* src, int32_t w, int bits, uint16_t* y, uint16_t* cb,
                   uint16_t* cr) {
  GatherRowC(src, w, SampleBias(bits), (1 << bits) - 1, y, cb, cr);
}

HostRowKernels HostRowKernelsFor(bool vector) {
  HostRowKernels k{SpreadRow8_C, GatherRow8_C, SpreadRow16_C, GatherRow16_C};
#if QUORVEL_X86_KERNELS
  __builtin_cpu_init();
  if (vector && __builtin_cpu_supports("ssse3"))
    k = {SpreadRow8_SSSE3, GatherRow8_SSSE3, SpreadRow16_SSSE3, GatherRow16_SSSE3};
#else
  (void)vector;
#endif
  return k;
}

}  // namespace quorvel::cli
