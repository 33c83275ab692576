/*
 * Turns a frame's luma into a pair of frames for scoring: a full-size target whose chroma planes
 * hold softened luma, and a 4:2:0 frame subsampled from that target. Softening runs across the
 * rows first, then down them, with the row step choosing between frame and field neighbours. That
 * choice is made for a whole plane or per sample from a motion map. The target must be made before
 * its 4:2:0 counterpart, which reads the target's luma and Cb.
 */
#include "cli/estimate/luma_stand_in.h"

#include <algorithm>
#include <cstdlib>

#include "cli/estimate/thresholds.h"

namespace quorvel::cli {
namespace {

// [1 2 1] / 4 across each row, rounded, the nearest sample beyond an edge.
std::vector<uint16_t> SoftenAcross(const std::vector<uint16_t>& src, int32_t w, int32_t h) {
  std::vector<uint16_t> across(src.size());
  for (int32_t y = 0; y < h; ++y) {
    const uint16_t* in = src.data() + size_t(y) * size_t(w);
    uint16_t* out = across.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t left = in[std::max(x - 1, 0)], right = in[std::min(x + 1, w - 1)];
      // The 2 added before the shift rounds to nearest: 10, 11, 13 give (10 + 22 + 13 + 2) >> 2 =
      // 11.
      out[x] = uint16_t((left + 2u * in[x] + right + 2) >> 2);
    }
  }
  return across;
}

// [1 2 1] / 4 down row y, over rows `step` apart, the row itself beyond an edge.
uint16_t Down(const std::vector<uint16_t>& across, int32_t w, int32_t h, int32_t x, int32_t y,
              int32_t step) {
  // Falling back to the row itself keeps fields apart at the edges: with step 2, row 1 has no row
  // above in its field and uses row 1, not row 0.
  const int32_t above = y - step >= 0 ? y - step : y, below = y + step < h ? y + step : y;
  return uint16_t((across[size_t(above) * size_t(w) + size_t(x)] +
                   2u * across[size_t(y) * size_t(w) + size_t(x)] +
                   across[size_t(below) * size_t(w) + size_t(x)] + 2) >>
                  2);
}

}  // namespace

void SoftenPlane(const std::vector<uint16_t>& src, int32_t w, int32_t h, bool interlaced,
                 std::vector<uint16_t>* dst) {
  // The result is built from this copy alone, so writing `dst` cannot disturb rows still to be
  // read.
  const std::vector<uint16_t> across = SoftenAcross(src, w, h);
  const int32_t step = interlaced ? 2 : 1;  // the next line of the same field
  dst->resize(src.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      (*dst)[size_t(y) * size_t(w) + x] = Down(across, w, h, x, y, step);
}

void SoftenPlane(const std::vector<uint16_t>& src, int32_t w, int32_t h,
                 const std::vector<uint8_t>& byField, std::vector<uint16_t>* dst) {
  const std::vector<uint16_t> across = SoftenAcross(src, w, h);
  dst->resize(src.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Both ways down start from the same `across` values, so neighbouring samples may differ in
      // step without any other difference in their softening.
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      (*dst)[i] = Down(across, w, h, x, y, byField[i] != 0 ? 2 : 1);
    }
}

void MovingSamples(const Planes& current, const Planes& previous, std::vector<uint8_t>* moving) {
  const int32_t w = current.width, h = current.height;
  // The threshold is in 8-bit steps and scales with depth: at 10 bits it is shifted by 2, four
  // times as large.
  const int32_t threshold = kMotionThreshold << std::max(current.bitDepth - 8, 0);
  std::vector<uint8_t> changes(size_t(w) * size_t(h));
  for (size_t i = 0; i < changes.size(); ++i)
    changes[i] = std::abs(int32_t(current.y[i]) - int32_t(previous.y[i])) > threshold;
  moving->assign(changes.size(), 0);
  for (int32_t y = 0; y < h; ++y) {
    // Flags spread one row up and down, the rows that softening across the frame would average, so
    // a changed row is not blended into a neighbour from the other field. Reading `changes` rather
    // than `moving` stops a flag from spreading further.
    const uint8_t* up = &changes[size_t(std::max(y - 1, 0)) * size_t(w)];
    const uint8_t* mid = &changes[size_t(y) * size_t(w)];
    const uint8_t* down = &changes[size_t(std::min(y + 1, h - 1)) * size_t(w)];
    uint8_t* out = &(*moving)[size_t(y) * size_t(w)];
    for (int32_t x = 0; x < w; ++x) out[x] = up[x] | mid[x] | down[x];
  }
}

void MakeLumaTarget(const Planes& frame, const Softening& softening, Planes* target) {
  const int32_t w = frame.width, h = frame.height;
  SetFrameShape(w, h, frame.bitDepth, false, target);
  target->y = frame.y;
  // Without a previous frame of the same size, kFieldsWhereMoving falls through to the else branch
  // and softens across the frame's rows, even when `moving` was supplied.
  if (softening.down == Softening::Down::kFieldsWhereMoving && softening.previous != nullptr &&
      softening.previous->width == w && softening.previous->height == h) {
    std::vector<uint8_t> found;
    if (softening.moving == nullptr) MovingSamples(frame, *softening.previous, &found);
    SoftenPlane(frame.y, w, h, softening.moving != nullptr ? *softening.moving : found,
                &target->cb);
  } else {
    SoftenPlane(frame.y, w, h, softening.down == Softening::Down::kFields, &target->cb);
  }
  // Cb and Cr start out identical; only their siting can make them differ, once subsampled.
  target->cr = target->cb;
}

void SubsampleLumaTarget(const Planes& target, const ChromaSiting& siting, bool interlaced,
                         Planes* standIn420) {
  const int32_t w = target.width, h = target.height;
  SetFrameShape(w, h, target.bitDepth, true, standIn420);
  standIn420->y = target.y;
  SubsamplePlane(target.cb, w, h, target.bitDepth, siting.cb, siting.lowpass, interlaced,
                 &standIn420->cb);
  // Most sitings put Cb and Cr on the same sites: one subsampling serves both.
  const bool sameSites = siting.cb.column == siting.cr.column && siting.cb.row == siting.cr.row &&
                         siting.cb.fieldLine[0] == siting.cr.fieldLine[0] &&
                         siting.cb.fieldLine[1] == siting.cr.fieldLine[1];
  if (sameSites) standIn420->cr = standIn420->cb;
  else
    SubsamplePlane(target.cb, w, h, target.bitDepth, siting.cr, siting.lowpass, interlaced,
                   &standIn420->cr);
}

void MakeLumaStandIn(const Planes& frame, const ChromaSiting& siting, bool interlaced,
                     Planes* target, Planes* standIn420) {
  // One flag drives both steps, so a field-by-field subsampling gets luma softened within fields.
  Softening softening;
  softening.down = interlaced ? Softening::Down::kFields : Softening::Down::kFrame;
  MakeLumaTarget(frame, softening, target);
  SubsampleLumaTarget(*target, siting, interlaced, standIn420);
}

}  // namespace quorvel::cli
