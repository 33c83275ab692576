#include "chroma/dispatch.h"

#include <cctype>
#include <cstddef>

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

bool CpuLevelFromName(const char* name, CpuLevel* level) {
  for (CpuLevel l : kCpuLevels) {
    const char* want = CpuLevelName(l);
    size_t i = 0;
    while (want[i] != '\0' && std::tolower(static_cast<unsigned char>(name[i])) ==
                                  std::tolower(static_cast<unsigned char>(want[i]))) {
      ++i;
    }
    if (want[i] == '\0' && name[i] == '\0') {
      *level = l;
      return true;
    }
  }
  return false;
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

// Each level replaces the slots it has kernels for and keeps the others.
RowKernels RowKernelsFor(CpuLevel max) {
  RowKernels k;
  k.level = CpuLevel::kC;
  k.avgUp = AvgUpRow_C;
  k.avgDown = AvgDownRow_C;
  k.blend31 = Blend31Rows_C;
  k.blend53 = Blend53Rows_C;
  k.horizontal = HorizontalRow_C;
#if QUORVEL_X86_KERNELS
  const CpuLevel level = SupportedCpuLevel() < max ? SupportedCpuLevel() : max;
  if (level >= CpuLevel::kSSE2) {
    k.level = CpuLevel::kSSE2;
    k.avgUp = AvgUpRow_SSE2;
    k.avgDown = AvgDownRow_SSE2;
    k.blend31 = Blend31Rows_SSE2;
    k.blend53 = Blend53Rows_SSE2;
    k.horizontal = HorizontalRow_SSE2;
  }
  if (level >= CpuLevel::kAVX2) {
    k.level = CpuLevel::kAVX2;
    k.avgUp = AvgUpRow_AVX2;
    k.avgDown = AvgDownRow_AVX2;
    k.blend31 = Blend31Rows_AVX2;
    k.blend53 = Blend53Rows_AVX2;
    k.horizontal = HorizontalRow_AVX2;
    k.avgUpHorizontal = AvgUpHorizontalRow_AVX2;
    k.avgDownHorizontal = AvgDownHorizontalRow_AVX2;
    k.blend31Horizontal = Blend31HorizontalRows_AVX2;
    k.blend53Horizontal = Blend53HorizontalRows_AVX2;
  }
  if (level >= CpuLevel::kAVX512) {
    k.level = CpuLevel::kAVX512;
    k.avgUp = AvgUpRow_AVX512;
    k.avgDown = AvgDownRow_AVX512;
    k.blend31 = Blend31Rows_AVX512;
    k.blend53 = Blend53Rows_AVX512;
    k.horizontal = HorizontalRow_AVX512;
    k.avgUpHorizontal = AvgUpHorizontalRow_AVX512;
    k.avgDownHorizontal = AvgDownHorizontalRow_AVX512;
    k.blend31Horizontal = Blend31HorizontalRows_AVX512;
    k.blend53Horizontal = Blend53HorizontalRows_AVX512;
  }
#else
  (void)max;
#endif
  return k;
}

}  // namespace quorvel
