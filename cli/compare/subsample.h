// 4:4:4 to 4:2:0, the way cameras and encoders make the material the filter is
// for: chroma horizontally co-sited with the even columns, vertically midway
// between the two rows of each pair (progressive) or, field by field, a quarter
// of a field line below the first line of each pair in the even field and three
// quarters in the odd field (interlaced).
//
// The low-pass filter is a triangle two source samples wide on each side,
// centred on the chroma site, which gives these taps:
//   horizontal, site on column 2j:         1 2 1 / 4     on columns 2j-1 .. 2j+1
//   vertical, progressive, site 2k + 1/2:  1 3 3 1 / 8   on rows 2k-1 .. 2k+2
//   vertical, even field, site 2k + 1/4:   3 7 5 1 / 16  on field lines 2k-1 .. 2k+2
//   vertical, odd field,  site 2k + 3/4:   1 5 7 3 / 16  on field lines 2k-1 .. 2k+2
// (field line l of field f is frame row 2l + f). Both directions are applied as
// one 2-D weighted sum, rounded once: (sum + D/2) / D with D = 32 (progressive)
// or 64 (interlaced). Samples beyond the picture (or beyond the field) take the
// value of the nearest one inside it.
//
// The 4:2:0 chroma planes are (w+1)/2 x (h+1)/2. Interlaced, chroma line j of
// the plane belongs to field j % 2 and is that field's chroma line j / 2, the
// order a YUV4MPEG2 stream keeps them in.
#pragma once

#include "cli/stream/y4m.h"

namespace quorvel::cli {

// Luma is copied; in444 holds w x h samples in every plane.
void SubsampleTo420(const Planes& in444, bool interlaced, Planes* out420);

}  // namespace quorvel::cli
