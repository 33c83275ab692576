// How a still clip's chroma was made 4:2:0: from whole frames or field by
// field, read from the chroma itself. Where a frame's two fields differ (a
// frame of interlaced video, frozen), chroma made field by field keeps the
// difference as lines that alternate, while chroma made from whole frames
// averages it away. Which way was it? The luma, subsampled each way, shows
// where each way would leave alternating lines; the stream's chroma
// alternates where one of them does, so the way whose luma alternates in the
// same places as the chroma (by the correlation of the two magnitudes over
// the frame) is the reading.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/stream/y4m.h"

namespace quorvel::cli {

// Sums over frames, for correlations of the chroma's alternation with the
// luma's, made each way ([0] whole frames, [1] field by field).
struct SubsamplingEvidence {
  double n = 0, c = 0, cc = 0;
  double l[2] = {0, 0}, ll[2] = {0, 0}, cl[2] = {0, 0};
  void Add(const SubsamplingEvidence& e);
  // Pearson correlation of the chroma's alternation with the luma's made
  // each way; 0 when either is flat.
  double Correlation(int made) const;
};

// One 4:2:0 frame's evidence, given its luma subsampled at Cb's siting from
// whole frames (`lumaWhole`) and field by field (`lumaFields`), chroma-sized.
SubsamplingEvidence MeasureSubsampling(const Planes& frame420,
                                       const std::vector<uint16_t>& lumaWhole,
                                       const std::vector<uint16_t>& lumaFields);

}  // namespace quorvel::cli
