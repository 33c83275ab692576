// The row kernels this CPU runs best, picked at run time. The table starts
// at the C versions and is upgraded level by level, in ascending order, as
// far as both the CPU and the caller allow.
#pragma once

#include "chroma/row.h"

namespace quorvel {

enum class CpuLevel : int32_t { kC = 0, kSSE2 = 1, kAVX2 = 2, kAVX512 = 3 };
constexpr CpuLevel kCpuLevels[] = {CpuLevel::kC, CpuLevel::kSSE2, CpuLevel::kAVX2,
                                   CpuLevel::kAVX512};
constexpr CpuLevel kHighestCpuLevel = CpuLevel::kAVX512;
const char* CpuLevelName(CpuLevel level);
// The level `name` names, in any case ("c", "sse2", "avx2", "avx512"), in
// *level; false, leaving *level alone, for any other name.
bool CpuLevelFromName(const char* name, CpuLevel* level);

// Every slot that a level has no kernel for holds the best of a lower level
// or, for the optional ones, null.
struct RowKernels {
  CpuLevel level = CpuLevel::kC;  // the level these kernels belong to
  AvgRowFn* avgUp = nullptr;
  AvgRowFn* avgDown = nullptr;
  Blend31RowsFn* blend31 = nullptr;
  Blend53RowsFn* blend53 = nullptr;
  HorizontalRowFn* horizontal = nullptr;
  // Optional. A vertical step and the horizontal pass in one (see row.h).
  AvgHorizontalRowFn* avgUpHorizontal = nullptr;
  AvgHorizontalRowFn* avgDownHorizontal = nullptr;
  Blend31RowsFn* blend31Horizontal = nullptr;
  Blend53RowsFn* blend53Horizontal = nullptr;
};

// The highest level this CPU (and operating system) supports.
CpuLevel SupportedCpuLevel();

// The kernels of the highest level that is at most `max` and supported, so
// tests and benchmarks can force a lower level than the CPU offers.
RowKernels RowKernelsFor(CpuLevel max);

// The fastest kernels this CPU runs.
inline RowKernels BestRowKernels() { return RowKernelsFor(kHighestCpuLevel); }

}  // namespace quorvel
