// The whole reconstruction of one frame in a single sweep: the vertical
// method and then, if asked, the horizontal pass, with the same result as the
// reference kernels run one after the other.
#pragma once

#include "chroma/dispatch.h"
#include "plugin/frame_view.h"

namespace quorvel {

enum class VerticalMethod : int32_t {
  kNone,
  kProgressiveAverage,   // as ProgressiveAverage
  kProgressiveWeighted,  // as ProgressiveWeighted
  kInterlaced1,          // as InterlacedMethod1
  kInterlaced2,          // as InterlacedMethod2
  kInterlaced3,          // as InterlacedMethod3
};

// Runs `vertical` down the frame with the row kernels `k`. The rows the
// vertical step rewrites get the horizontal pass in the same pass where `k`
// has kernels doing both; the other rows (all rows, where it has none) get
// it a few rows behind, as soon as the vertical step no longer reads them,
// while they are still in cache. Touches nothing outside columns 0 .. w-1
// and rows 0 .. h-1; an empty view is a no-op.
void ReconstructChroma(const FrameView& f, VerticalMethod vertical, bool horizontal,
                       const RowKernels& k);

}  // namespace quorvel
