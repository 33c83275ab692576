// 4:2:0 to 4:4:4 by zimg's bilinear chroma upsampling, told the siting that
// SubsampleTo420 gives the material: chroma on the even columns (zimg's
// "left") and vertically midway between each pair of rows; interlaced, each
// field on its own, with its parity, which zimg takes to mean MPEG-2 field
// siting (a quarter of a field line below the pair's first line in the top
// field, three quarters in the bottom one).
#pragma once

#include <string>

#include "cli/stream/y4m.h"

namespace quorvel::quality {

// out444 gets w x h in every plane, luma copied. Any size from 1 x 1: a
// frame or field whose width or height is odd is widened by repeating its
// last column or line for zimg and cut back afterwards. False with zimg's
// message if it refuses.
bool ZimgUpsample(const cli::Planes& in420, bool interlaced, cli::Planes* out444,
                  std::string* error);

}  // namespace quorvel::quality
