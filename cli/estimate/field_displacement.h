// Whether a frame's two fields were taken at different moments, read from the
// frame alone. A still clip gives no motion between frames to read its scan
// from, yet a frozen frame of interlaced video still holds two moments: where
// the camera or the scene moved sideways between its fields, each row lines
// up best with the other field's rows around it a few pixels to one side,
// where a progressive frame's rows line up best straight above and below.
//
// Such a frame's chroma, in the 4:4:4 it was made from, combs between the
// fields as its luma does. Made 4:2:0 from whole frames, that combing is
// averaged away: the stand-ins must keep each field's own detail (the luma
// softened within fields), and the chroma, subsampled once more, no longer
// shows what the rebuild will miss.
#pragma once

#include <cstdint>

#include "cli/stream/y4m.h"

namespace quorvel::cli {

// How far (whole pixels, negative to the left) the odd field lies sideways
// of the even one: the shift within kMaxFieldShift at which the even rows
// best match the mean of the odd rows above and below them, when it matches
// clearly better (kFieldShiftMargin) than no shift and than the same shift
// the other way; 0 otherwise.
int32_t FieldDisplacement(const Planes& frame);

}  // namespace quorvel::cli
