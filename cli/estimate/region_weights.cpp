/*
 * Finds how much line-to-line detail the chroma has per unit of the luma's, separately inside and
 * outside a flagged region, and scales error sums by the two ratios. DetailWeights measures all
 * three planes over the same samples and normalizes the ratios; Weigh then applies them to errors
 * already split by region. Wherever a ratio would mean nothing, both weights stay one and the
 * errors keep their values.
 */
#include "cli/estimate/region_weights.h"

#include <algorithm>
#include <cmath>

#include "cli/estimate/thresholds.h"

namespace quorvel::cli {
namespace {

// Sums of squared line-to-line differences, inside the region and outside.
struct LineDetail {
  double inside = 0, outside = 0;
  uint64_t insideCount = 0, outsideCount = 0;
};

// Chroma line j's flag: the frame's row 2j, whose flags reach a row up and
// down (MovingSamples), covering the rows the line was made from.
LineDetail Detail(const std::vector<uint16_t>& plane, int32_t w, int32_t h,
                  const std::vector<uint8_t>& region, int32_t frameWidth, int32_t frameHeight) {
  LineDetail d;
  for (int32_t j = 0; j + 1 < h; ++j) {
    const uint8_t* flags = region.data() + size_t(std::min(2 * j, frameHeight - 1)) * frameWidth;
    const uint8_t* next = region.data() + size_t(std::min(2 * j + 2, frameHeight - 1)) * frameWidth;
    const uint16_t* a = plane.data() + size_t(j) * size_t(w);
    const uint16_t* b = a + w;
    for (int32_t x = 0; x < w; ++x) {
      const double diff = double(b[x]) - double(a[x]);
      const int32_t fx = std::min(2 * x, frameWidth - 1);
      // The difference spans two lines, so a flag at either one puts it inside.
      if (flags[fx] | next[fx]) {
        d.inside += diff * diff;
        ++d.insideCount;
      } else {
        d.outside += diff * diff;
        ++d.outsideCount;
      }
    }
  }
  return d;
}

}  // namespace

RegionWeights DetailWeights(const Planes& in420, const std::vector<uint16_t>& lumaMade420,
                            const std::vector<uint8_t>& region) {
  RegionWeights none;
  const int32_t w = in420.chromaWidth, h = in420.chromaHeight;
  const LineDetail luma = Detail(lumaMade420, w, h, region, in420.width, in420.height);
  // Below the floor a region is flat or noise: its ratio would measure the
  // noise of both, not their detail.
  const double floor =
      double(kMinRegionDetail) * kMinRegionDetail * std::pow(4.0, std::max(in420.bitDepth - 8, 0));
  // Sums are compared with floor times count, which avoids dividing by an empty side; a count of
  // zero passes that test (0 < 0 is false) and needs its own. The floor is a squared difference,
  // so it grows fourfold per extra bit: 36 at 8 bits, 576 at 10.
  if (luma.inside < floor * double(luma.insideCount) ||
      luma.outside < floor * double(luma.outsideCount) || luma.insideCount == 0 ||
      luma.outsideCount == 0)
    return none;
  const LineDetail cb = Detail(in420.cb, w, h, region, in420.width, in420.height);
  const LineDetail cr = Detail(in420.cr, w, h, region, in420.width, in420.height);
  const double chromaInside = cb.inside + cr.inside, chromaOutside = cb.outside + cr.outside;
  if (chromaInside <= 0 || chromaOutside <= 0) return none;
  // Luma and chroma share the same sample counts on each side, so ratios of sums equal ratios of
  // means, up to a factor that the division by `mean` cancels.
  const double inside = chromaInside / luma.inside, outside = chromaOutside / luma.outside;
  const double share = double(luma.insideCount) / double(luma.insideCount + luma.outsideCount);
  // Ratios 0.5 inside and 0.1 outside with a quarter of the samples inside give mean 0.2 and
  // weights 2.5 and 0.5, which average to one over the samples.
  const double mean = share * inside + (1 - share) * outside;
  return {inside / mean, outside / mean};
}

FrameErrors Weigh(const FrameErrors& errors, const RegionWeights& weights) {
  FrameErrors out;
  out.samples = errors.samples;
  // `inside` is part of `all` and must not exceed it, or the unsigned difference wraps.
  auto weigh = [&weights](uint64_t all, uint64_t inside) {
    return uint64_t(
        std::llround(weights.outside * double(all - inside) + weights.inside * double(inside)));
  };
  for (size_t i = 0; i < errors.cb.size(); ++i) {
    const bool measured = i < errors.regionCb.size();
    out.cb.push_back(measured ? weigh(errors.cb[i], errors.regionCb[i]) : errors.cb[i]);
    out.cr.push_back(measured ? weigh(errors.cr[i], errors.regionCr[i]) : errors.cr[i]);
  }
  return out;
}

}  // namespace quorvel::cli
