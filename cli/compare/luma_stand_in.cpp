/*
 * Builds the pair of frames that lets chroma settings be scored on luma alone: a full-size target
 * with the luma copied into Cb and Cr, and a 4:2:0 frame whose chroma is that luma put through
 * SubsamplePlane.
 */
#include "cli/compare/luma_stand_in.h"

namespace quorvel::cli {

void MakeLumaStandIn(const Planes& frame, const ChromaSiting& siting, bool interlaced,
                     Planes* target, Planes* standIn420) {
  const int32_t w = frame.width, h = frame.height;
  SetFrameShape(w, h, frame.bitDepth, false, target);
  target->y = frame.y;
  target->cb = frame.y;
  target->cr = frame.y;
  SetFrameShape(w, h, frame.bitDepth, true, standIn420);
  standIn420->y = frame.y;
  SubsamplePlane(frame.y, w, h, frame.bitDepth, siting.cb, siting.lowpass, interlaced,
                 &standIn420->cb);
  // Most sitings put Cb and Cr on the same sites: one subsampling serves both.
  const bool sameSites = siting.cb.column == siting.cr.column && siting.cb.row == siting.cr.row &&
                         siting.cb.fieldLine[0] == siting.cr.fieldLine[0] &&
                         siting.cb.fieldLine[1] == siting.cr.fieldLine[1];
  // When either the column, the row or a field's line differs, Cr needs its own pass over the
  // luma.
  if (sameSites)
    standIn420->cr = standIn420->cb;
  else
    SubsamplePlane(frame.y, w, h, frame.bitDepth, siting.cr, siting.lowpass, interlaced,
                   &standIn420->cr);
}

}  // namespace quorvel::cli
