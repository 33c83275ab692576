// Scoring without the original, second witness: a 4:2:0 stream's chroma
// planes stand in for themselves one octave down. Each chroma plane (half the
// frame's size) is subsampled once more the way the stream's chroma was made,
// spread and rebuilt under a setting at that scale and measured against the
// plane itself. Unlike the luma it sees edges only the chroma has (colour
// bars on flat luma), at the cost of seeing them at half their sharpness.
#pragma once

#include "cli/scoring/subsample.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

// `target`: a frame the size of `frame420`'s chroma planes, whose Cb and Cr
// are those planes and whose luma is flat. `standIn420`: the same frame made
// 4:2:0 at each plane's siting (field by field when interlaced: line j of an
// interlaced chroma plane belongs to field j % 2, as a frame's row does).
void MakeChromaStandIn(const Planes& frame420, const ChromaSiting& siting, bool interlaced,
                       Planes* target, Planes* standIn420);

}  // namespace quorvel::cli
