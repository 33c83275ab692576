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

}  // namespace

// The vertical kernel and then, if check value 0 is exactly 1, the
// horizontal pass, fused into one sweep with the fastest kernels the CPU has.
int32_t QUORVEL_CDECL ProcessFrame(FilterTable* filter, FrameRecord* frame) {
  const int32_t* sliders = filter->sliderValues;
  const int32_t* checks = filter->checkValues;
  ReconstructChroma(FrameView::FromRecord(*frame), ChooseVertical(checks[1], sliders[0]),
                    checks[0] == 1, BestRowKernels());
  return 1;
}

}  // namespace quorvel
