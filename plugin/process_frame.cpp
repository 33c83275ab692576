#include "chroma/chroma.h"
#include "plugin/frame_view.h"
#include "plugin/plugin.h"

namespace quorvel {

namespace {

using Kernel = void (*)(const FrameView&);

// Check value 1 non-zero picks the progressive rules, 0 the interlaced ones;
// slider value 0 picks the method. Progressive methods 1 and 2 are the same.
Kernel VerticalKernel(int32_t progressive, int32_t method) {
  if (progressive != 0) {
    switch (method) {
      case 1:
      case 2: return &ProgressiveAverage;
      case 3: return &ProgressiveWeighted;
      default: return nullptr;
    }
  }
  switch (method) {
    case 1: return &InterlacedMethod1;
    case 2: return &InterlacedMethod2;
    case 3: return &InterlacedMethod3;
    default: return nullptr;
  }
}

}  // namespace

int32_t QUORVEL_CDECL ProcessFrame(FilterTable* filter, FrameRecord* frame) {
  const int32_t* sliders = filter->sliderValues;
  const int32_t* checks = filter->checkValues;
  const FrameView view = FrameView::FromRecord(*frame);

  if (Kernel vertical = VerticalKernel(checks[1], sliders[0])) vertical(view);
  if (checks[0] == 1) HorizontalPass(view);
  return 1;
}

}  // namespace quorvel
