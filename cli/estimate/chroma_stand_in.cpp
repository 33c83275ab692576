/*
 * Builds a test pair from a frame's chroma alone: the planes become a full-resolution target, then
 * are subsampled again, so a 1920x1080 frame gives a 960x540 target.
 */
#include "cli/estimate/chroma_stand_in.h"

namespace quorvel::cli {

void MakeChromaStandIn(const Planes& frame420, const ChromaSiting& siting, bool interlaced,
                       Planes* target, Planes* standIn420) {
  const int32_t w = frame420.chromaWidth, h = frame420.chromaHeight;
  SetFrameShape(w, h, frame420.bitDepth, false, target);
  // The plug-in leaves luma alone; any level does.
  target->y.assign(size_t(w) * size_t(h), uint16_t(1u << (frame420.bitDepth - 1)));
  target->cb = frame420.cb;
  target->cr = frame420.cr;
  SetFrameShape(w, h, frame420.bitDepth, true, standIn420);
  standIn420->y = target->y;
  // Cb and Cr each pass their own siting, as the two need not sit alike.
  SubsamplePlane(frame420.cb, w, h, frame420.bitDepth, siting.cb, siting.lowpass, interlaced,
                 &standIn420->cb);
  SubsamplePlane(frame420.cr, w, h, frame420.bitDepth, siting.cr, siting.lowpass, interlaced,
                 &standIn420->cr);
}

}  // namespace quorvel::cli
