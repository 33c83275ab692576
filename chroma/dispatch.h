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

struct RowKernels {
  CpuLevel level;  // the level these kernels belong to
  AvgRowFn* avgUp;
  AvgRowFn* avgDown;
  Blend31RowsFn* blend31;
  Blend53RowsFn* blend53;
  HorizontalRowFn* horizontal;
  // For a vertical step the horizontal pass follows (see row.h); the full
  // kernels where a level has no even-column versions.
  AvgRowFn* avgUpEven;
  AvgRowFn* avgDownEven;
  Blend31RowsFn* blend31Even;
  Blend53RowsFn* blend53Even;
  // A vertical step and the horizontal pass in one (see row.h); null where a
  // level has none.
  AvgRowFn* avgUpHorizontal;
  AvgRowFn* avgDownHorizontal;
  Blend31RowsFn* blend31Horizontal;
  Blend53RowsFn* blend53Horizontal;
};

// The highest level this CPU (and operating system) supports.
CpuLevel SupportedCpuLevel();

// The kernels of the highest level that is at most `max` and supported, so
// tests and benchmarks can force a lower level than the CPU offers.
RowKernels RowKernelsFor(CpuLevel max);

// The fastest kernels this CPU runs.
inline RowKernels BestRowKernels() { return RowKernelsFor(kHighestCpuLevel); }

}  // namespace quorvel
