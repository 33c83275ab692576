#include <atomic>
#include <cstdlib>

#include "chroma/fused.h"
#include "plugin/frame_view.h"
#include "plugin/plugin.h"

namespace quorvel {

namespace {

// Check value 1 non-zero picks the progressive rules, 0 the interlaced ones;
// slider value 0 picks the method. Progressive methods 1 and 2 are the same.
VerticalMethod ChooseVertical(int32_t progressive, int32_t method) {
  if (progressive != 0) {
    switch (method) {
      case 1:
      case 2: return VerticalMethod::kProgressiveAverage;
      case 3: return VerticalMethod::kProgressiveWeighted;
      default: return VerticalMethod::kNone;
    }
  }
  switch (method) {
    case 1: return VerticalMethod::kInterlaced1;
    case 2: return VerticalMethod::kInterlaced2;
    case 3: return VerticalMethod::kInterlaced3;
    default: return VerticalMethod::kNone;
  }
}

// The highest level of kernels this process uses: QUORVEL_CPU caps it at
// the level it names ("c", "sse2", "avx2", "avx512", any case), so a user can
// step around a fault of one CPU's kernels without a new build and tests and
// benchmarks can run each level through the export; unset or unknown, no
// cap. The plug-in's one setting outside the host's controls, read at the
// first frame (threads that race there read the same value).
CpuLevel LevelCap() {
  static std::atomic<int32_t> cached{-1};
  int32_t cap = cached.load(std::memory_order_relaxed);
  if (cap < 0) {
    CpuLevel level = kHighestCpuLevel;
    if (const char* name = std::getenv("QUORVEL_CPU")) CpuLevelFromName(name, &level);
    cap = int32_t(level);
    cached.store(cap, std::memory_order_relaxed);
  }
  return CpuLevel(cap);
}

}  // namespace

// The vertical kernel and then, if check value 0 is exactly 1, the
// horizontal pass, fused into one sweep.
int32_t QUORVEL_CDECL ProcessFrame(FilterTable* filter, FrameRecord* frame) {
  const int32_t* sliders = filter->sliderValues;
  const int32_t* checks = filter->checkValues;
  ReconstructChroma(FrameView::FromRecord(*frame), ChooseVertical(checks[1], sliders[0]),
                    checks[0] == 1, RowKernelsFor(LevelCap()));
  return 1;
}

}  // namespace quorvel
