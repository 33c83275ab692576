// Scoring without the original: a 4:2:0 stream's luma stands in for its
// chroma. Luma has the full resolution and the same geometry, so subsampling
// it exactly as the stream's chroma was made, rebuilding it under a setting
// and measuring it against itself tells how well that setting rebuilds what
// 4:2:0 dropped.
#pragma once

#include "cli/compare/subsample.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

// `target`: the frame's luma in place of Cb and Cr, full size. `standIn420`:
// a 4:2:0 frame whose Cb and Cr are that luma subsampled at each chroma
// plane's siting (field by field when interlaced); its luma is the frame's.
void MakeLumaStandIn(const Planes& frame, const ChromaSiting& siting, bool interlaced,
                     Planes* target, Planes* standIn420);

}  // namespace quorvel::cli
