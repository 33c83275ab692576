// What a plain upsample that knows the stream's chroma siting would make of
// the luma stand-in: bilinear between the 4:2:0 samples at their sites
// (field by field when made so), the edges repeating the nearest. Beside the
// filter's settings it tells what a siting the horizontal pass does not fit
// (chroma centred between columns, as ffmpeg's C420jpeg) costs.
#pragma once

#include <cstdint>

#include "cli/scoring/subsample.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

// Whether the chroma sits on the even columns, where the filter's
// horizontal pass takes it to be.
inline bool HorizontalPassFits(const ChromaSiting& siting) {
  return siting.cb.column == 0 && siting.cr.column == 0;
}

// The squared error of Cb upsampled from `in420` (sited by `siting`, made
// field by field when `interlaced`) against `target`'s Cb, full size.
uint64_t PlainUpsampleSquaredError(const Planes& target, const Planes& in420,
                                   const ChromaSiting& siting, bool interlaced);

}  // namespace quorvel::cli
