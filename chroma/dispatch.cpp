#include "chroma/dispatch.h"

namespace quorvel {

const char* CpuLevelName(CpuLevel level) {
  switch (level) {
    case CpuLevel::kC: return "C";
    case CpuLevel::kSSE2: return "SSE2";
    case CpuLevel::kAVX2: return "AVX2";
  }
  return "?";
}

// __builtin_cpu_supports("avx2") is true only when the operating system also
// saves the 256-bit registers.
CpuLevel SupportedCpuLevel() {
#if QUORVEL_X86_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return CpuLevel::kAVX2;
  if (__builtin_cpu_supports("sse2")) return CpuLevel::kSSE2;
#endif
  return CpuLevel::kC;
}

RowKernels RowKernelsFor(CpuLevel max) {
  RowKernels k{CpuLevel::kC,   AvgUpRow_C,   AvgDownRow_C,  Blend31Rows_C, Blend53Rows_C,
               HorizontalRow_C, AvgUpRow_C,   AvgDownRow_C,  Blend31Rows_C, Blend53Rows_C};
#if QUORVEL_X86_KERNELS
  const CpuLevel level = SupportedCpuLevel() < max ? SupportedCpuLevel() : max;
  if (level >= CpuLevel::kSSE2) {
    k = {CpuLevel::kSSE2,   AvgUpRow_SSE2,    AvgDownRow_SSE2, Blend31Rows_SSE2, Blend53Rows_SSE2,
         HorizontalRow_SSE2, AvgUpRow_SSE2,   AvgDownRow_SSE2, Blend31Rows_SSE2, Blend53Rows_SSE2};
  }
  if (level >= CpuLevel::kAVX2) {
    k = {CpuLevel::kAVX2,      AvgUpRow_AVX2,       AvgDownRow_AVX2,      Blend31Rows_AVX2,
         Blend53Rows_AVX2,     HorizontalRow_AVX2,  AvgUpRowEven_AVX2,    AvgDownRowEven_AVX2,
         Blend31RowsEven_AVX2, Blend53RowsEven_AVX2};
  }
#else
  (void)max;
#endif
  return k;
}

}  // namespace quorvel
