// The luma stand-in's errors weighed region by region. Where a fixed camera
// watches a small moving part, the frame holds two kinds of error: in the
// still part, a spread's error comes from the detail between neighbouring
// rows; in the moving part, from how the two fields differ. The luma has
// more of both than the chroma, but not by one factor: a moving part may
// carry its colour on flat luma while the still part's lettering is luma
// alone. Each region's errors are therefore weighed by how much the stream's
// own chroma has, against the luma stand-in's 4:2:0, of the one measure
// both kinds of error grow with: the difference between each chroma line
// and the next (lines of the two fields, where made field by field).
#pragma once

#include <cstdint>
#include <vector>

#include "cli/scoring/setting_scores.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

// Weights for the errors inside a region and outside it, whose mean over the
// frame's samples is one: the estimate keeps the luma's scale.
struct RegionWeights {
  double inside = 1, outside = 1;
  bool Weighs() const { return inside != 1 || outside != 1; }
};

// `in420`: the stream's frame; `lumaMade420`: the luma stand-in's 4:2:0 plane
// (the chroma planes' size); `region`: a flag per sample of the frame. Both
// weights stay one unless the luma on either side of the region has
// kMinRegionDetail and the chroma some detail.
RegionWeights DetailWeights(const Planes& in420, const std::vector<uint16_t>& lumaMade420,
                            const std::vector<uint8_t>& region);

// `errors` (measured with the region) weighed: outside plus inside, each
// times its weight. The region's own figures are left out.
FrameErrors Weigh(const FrameErrors& errors, const RegionWeights& weights);

}  // namespace quorvel::cli
