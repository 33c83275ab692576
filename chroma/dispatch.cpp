#include "chroma/dispatch.h"

namespace quorvel {

const char* CpuLevelName(CpuLevel level) {
  switch (level) {
    case CpuLevel::kC: return "C";
    case CpuLevel::kSSE2: return "SSE2";
    case CpuLevel::kAVX2: return "AVX2";
    case CpuLevel::kAVX512: return "AVX512";
  }
  return "?";
}

// __builtin_cpu_supports says yes to "avx2" only when the operating system
// also saves the 256-bit registers (XCR0 bits 1-2), and to the AVX-512 flags
// only when it saves the mask and 512-bit registers too (XCR0 bits 5-7).
CpuLevel SupportedCpuLevel() {
#if QUORVEL_X86_KERNELS
  __builtin_cpu_init();
#if !defined(__i386__)
  // 32-bit builds stop at AVX2, the highest level their own test suite
  // executes (under emulation); their AVX-512 path is compiled but never
  // picked, so the 32-bit DLL runs no code that no test has run.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    return CpuLevel::kAVX512;
  }
#endif
  if (__builtin_cpu_supports("avx2")) return CpuLevel::kAVX2;
  if (__builtin_cpu_supports("sse2")) return CpuLevel::kSSE2;
#endif
  return CpuLevel::kC;
}

RowKernels RowKernelsFor(CpuLevel max) {
  RowKernels k{CpuLevel::kC,    AvgUpRow_C,   AvgDownRow_C,  Blend31Rows_C, Blend53Rows_C,
               HorizontalRow_C, AvgUpRow_C,   AvgDownRow_C,  Blend31Rows_C, Blend53Rows_C,
               nullptr,         nullptr,      nullptr,       nullptr};
#if QUORVEL_X86_KERNELS
  const CpuLevel level = SupportedCpuLevel() < max ? SupportedCpuLevel() : max;
  if (level >= CpuLevel::kSSE2) {
    k = {CpuLevel::kSSE2,    AvgUpRow_SSE2,   AvgDownRow_SSE2, Blend31Rows_SSE2, Blend53Rows_SSE2,
         HorizontalRow_SSE2, AvgUpRow_SSE2,   AvgDownRow_SSE2, Blend31Rows_SSE2, Blend53Rows_SSE2,
         nullptr,            nullptr,         nullptr,         nullptr};
  }
  if (level >= CpuLevel::kAVX2) {
    k = {CpuLevel::kAVX2,      AvgUpRow_AVX2,       AvgDownRow_AVX2,      Blend31Rows_AVX2,
         Blend53Rows_AVX2,     HorizontalRow_AVX2,  AvgUpRowEven_AVX2,    AvgDownRowEven_AVX2,
         Blend31RowsEven_AVX2, Blend53RowsEven_AVX2, nullptr,             nullptr,
         nullptr,              nullptr};
  }
  if (level >= CpuLevel::kAVX512) {
    k = {CpuLevel::kAVX512,           AvgUpRow_AVX512,
         AvgDownRow_AVX512,           Blend31Rows_AVX512,
         Blend53Rows_AVX512,          HorizontalRow_AVX512,
         AvgUpRow_AVX512,             AvgDownRow_AVX512,
         Blend31Rows_AVX512,          Blend53Rows_AVX512,
         AvgUpHorizontalRow_AVX512,   AvgDownHorizontalRow_AVX512,
         Blend31HorizontalRows_AVX512, Blend53HorizontalRows_AVX512};
  }
#else
  (void)max;
#endif
  return k;
}

}  // namespace quorvel
