// Scoring without the original: a 4:2:0 stream's luma stands in for its
// chroma. Luma has the full resolution and the same geometry, so subsampling
// it exactly as the stream's chroma was made, rebuilding it under a setting
// and measuring it against itself tells how well that setting rebuilds what
// 4:2:0 dropped.
//
// Chroma is softer than luma in nearly all material (cameras and encoders
// give it less bandwidth), and a setting's error depends on how much fine
// detail there is to rebuild, so the luma is softened first: one pass of
// [1 2 1] / 4 across and one down, each rounded, edges repeating the nearest
// sample. Down is within each field where the chroma was made field by field.
// Unsoftened, the luma's finest detail, thin lines and lettering that the
// chroma does not have, decides between settings that differ only there.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/scoring/subsample.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

// `target`: the frame's softened luma in place of Cb and Cr, full size.
// `standIn420`: a 4:2:0 frame whose Cb and Cr are that luma subsampled at
// each chroma plane's siting (field by field when interlaced); its luma is
// the frame's.
void MakeLumaStandIn(const Planes& frame, const ChromaSiting& siting, bool interlaced,
                     Planes* target, Planes* standIn420);

// The softening above, of one w x h plane.
void SoftenPlane(const std::vector<uint16_t>& src, int32_t w, int32_t h, bool interlaced,
                 std::vector<uint16_t>* dst);

}  // namespace quorvel::cli
