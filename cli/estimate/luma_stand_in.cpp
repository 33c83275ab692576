#include "cli/estimate/luma_stand_in.h"

#include <algorithm>

namespace quorvel::cli {

void SoftenPlane(const std::vector<uint16_t>& src, int32_t w, int32_t h, bool interlaced,
                 std::vector<uint16_t>* dst) {
  std::vector<uint16_t> across(src.size());
  for (int32_t y = 0; y < h; ++y) {
    const uint16_t* in = src.data() + size_t(y) * size_t(w);
    uint16_t* out = across.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t left = in[std::max(x - 1, 0)], right = in[std::min(x + 1, w - 1)];
      out[x] = uint16_t((left + 2u * in[x] + right + 2) >> 2);
    }
  }
  const int32_t step = interlaced ? 2 : 1;  // the next line of the same field
  dst->resize(src.size());
  for (int32_t y = 0; y < h; ++y) {
    const int32_t above = y - step >= 0 ? y - step : y, below = y + step < h ? y + step : y;
    const uint16_t* up = across.data() + size_t(above) * size_t(w);
    const uint16_t* mid = across.data() + size_t(y) * size_t(w);
    const uint16_t* down = across.data() + size_t(below) * size_t(w);
    uint16_t* out = dst->data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) out[x] = uint16_t((up[x] + 2u * mid[x] + down[x] + 2) >> 2);
  }
}

void MakeLumaStandIn(const Planes& frame, const ChromaSiting& siting, bool interlaced,
                     Planes* target, Planes* standIn420) {
  const int32_t w = frame.width, h = frame.height;
  SetFrameShape(w, h, frame.bitDepth, false, target);
  target->y = frame.y;
  SoftenPlane(frame.y, w, h, interlaced, &target->cb);
  target->cr = target->cb;
  SetFrameShape(w, h, frame.bitDepth, true, standIn420);
  standIn420->y = frame.y;
  SubsamplePlane(target->cb, w, h, frame.bitDepth, siting.cb, siting.lowpass, interlaced,
                 &standIn420->cb);
  // Most sitings put Cb and Cr on the same sites: one subsampling serves both.
  const bool sameSites = siting.cb.column == siting.cr.column && siting.cb.row == siting.cr.row &&
                         siting.cb.fieldLine[0] == siting.cr.fieldLine[0] &&
                         siting.cb.fieldLine[1] == siting.cr.fieldLine[1];
  if (sameSites) standIn420->cr = standIn420->cb;
  else
    SubsamplePlane(target->cb, w, h, frame.bitDepth, siting.cr, siting.lowpass, interlaced,
                   &standIn420->cr);
}

}  // namespace quorvel::cli
