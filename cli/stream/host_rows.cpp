/*
 * Converts single rows between planar samples and host pixels in portable code, and picks the
 * table of kernels that callers run. The 8-bit and 16-bit entry points share one template for each
 * direction.
 */
#include "cli/stream/host_rows.h"

namespace quorvel::cli {
namespace {

// One row spread: chroma sample i on columns 2i and 2i + 1.
template <typename T>
void SpreadRowC(const T* y, const T* cb, const T* cr, int32_t w, int bits, YccPixel* dst) {
  // An odd width uses its last chroma sample once: w = 5 reads indexes 0, 0, 1, 1, 2.
  for (int32_t x = 0; x < w; ++x)
    dst[x] = YccPixel{SampleToHost(y[x], bits), SampleToHost(cb[x / 2], bits),
                      SampleToHost(cr[x / 2], bits)};
}

template <typename T>
void GatherRowC(const YccPixel* src, int32_t w, int bits, T* y, T* cb, T* cr) {
  for (int32_t x = 0; x < w; ++x) {
    // HostToSample clamps to 2^bits - 1, so the cast to T loses nothing. At 8 bits a value of 64
    // gives (64 + 64) >> 7 = 1, and adding 128 makes sample 129.
    y[x] = static_cast<T>(HostToSample(src[x].y, bits));
    cb[x] = static_cast<T>(HostToSample(src[x].cb, bits));
    cr[x] = static_cast<T>(HostToSample(src[x].cr, bits));
  }
}

}  // namespace

void SpreadRow8_C(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t w,
                  YccPixel* dst) {
  SpreadRowC(y, cb, cr, w, 8, dst);
}
void SpreadRow16_C(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, int32_t w, int bits,
                   YccPixel* dst) {
  SpreadRowC(y, cb, cr, w, bits, dst);
}
void GatherRow8_C(const YccPixel* src, int32_t w, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  GatherRowC(src, w, 8, y, cb, cr);
}
void GatherRow16_C(const YccPixel* src, int32_t w, int bits, uint16_t* y, uint16_t* cb,
                   uint16_t* cr) {
  GatherRowC(src, w, bits, y, cb, cr);
}

HostRowKernels HostRowKernelsFor(bool vector) {
  HostRowKernels k{SpreadRow8_C, GatherRow8_C, SpreadRow16_C, GatherRow16_C};
#if QUORVEL_X86_KERNELS
  __builtin_cpu_init();
  // The table is replaced whole or not at all; without SSSE3 the C rows stay.
  if (vector && __builtin_cpu_supports("ssse3"))
    k = {SpreadRow8_SSSE3, GatherRow8_SSSE3, SpreadRow16_SSSE3, GatherRow16_SSSE3};
#else
  (void)vector;
#endif
  return k;
}

}  // namespace quorvel::cli
