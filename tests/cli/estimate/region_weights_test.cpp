#include "cli/estimate/region_weights.h"

#include <gtest/gtest.h>

#include <vector>

#include "cli/scoring/subsample.h"

namespace quorvel::cli {
namespace {

// A 16 x 16 frame whose upper half is the region. Its 4:2:0 planes (8 x 8)
// alternate line by line: the luma stand-in's by `lumaUpper` in the upper
// half and `lumaLower` in the lower, Cb by `chromaUpper` and `chromaLower`;
// Cr is flat.
struct Frame {
  Planes in420;
  std::vector<uint16_t> luma420;
  std::vector<uint8_t> region;
};

Frame Alternating(int lumaUpper, int lumaLower, int chromaUpper, int chromaLower) {
  Frame f;
  SetFrameShape(16, 16, 8, true, &f.in420);
  f.in420.cb.assign(64, 0);
  f.in420.cr.assign(64, 128);
  f.luma420.resize(64);
  for (int j = 0; j < 8; ++j)
    for (int x = 0; x < 8; ++x) {
      const bool upper = j < 4, odd = j % 2 == 1;
      f.luma420[size_t(j * 8 + x)] = uint16_t(100 + (odd ? (upper ? lumaUpper : lumaLower) : 0));
      f.in420.cb[size_t(j * 8 + x)] =
          uint16_t(100 + (odd ? (upper ? chromaUpper : chromaLower) : 0));
    }
  f.region.assign(256, 0);
  for (size_t i = 0; i < 128; ++i) f.region[i] = 1;
  return f;
}

// The region whose chroma has more of the luma's line-to-line detail weighs
// more, by how much more (squared steps: 16 times); the weights' mean over
// the frame stays one (the four line pairs of the upper half inside, the
// three below outside).
TEST(DetailWeights, WeighEachRegionByItsChromasDetailAgainstTheLumas) {
  const Frame f = Alternating(40, 40, 40, 10);
  const RegionWeights w = DetailWeights(f.in420, f.luma420, f.region);
  EXPECT_NEAR(w.inside / w.outside, 16, 1e-9);
  const Frame g = Alternating(40, 40, 10, 40);
  const RegionWeights v = DetailWeights(g.in420, g.luma420, g.region);
  EXPECT_NEAR(v.outside / v.inside, 16, 1e-9);
  for (const RegionWeights& r : {w, v}) EXPECT_NEAR((4 * r.inside + 3 * r.outside) / 7, 1, 1e-9);
}

// Luma as flat as noise on either side (line steps of 2, below the floor)
// leaves both weights one, however the chroma differs.
TEST(DetailWeights, ARegionOfFlatLumaLeavesTheErrorsAsMeasured) {
  for (const Frame& f : {Alternating(2, 40, 40, 10), Alternating(40, 2, 40, 10)}) {
    const RegionWeights w = DetailWeights(f.in420, f.luma420, f.region);
    EXPECT_EQ(w.inside, 1);
    EXPECT_EQ(w.outside, 1);
  }
}

TEST(DetailWeights, WeighsTheErrorsInsideAndOutsideApart) {
  FrameErrors e;
  e.samples = 10;
  e.cb = {100, 7};
  e.cr = {50, 7};
  e.regionCb = {40, 7};
  e.regionCr = {0, 0};
  const FrameErrors w = Weigh(e, RegionWeights{2, 0.5});
  EXPECT_EQ(w.cb, (std::vector<uint64_t>{110, 14}));
  EXPECT_EQ(w.cr, (std::vector<uint64_t>{25, 4}));
  EXPECT_EQ(w.samples, 10u);
  EXPECT_TRUE(w.regionCb.empty());
}

}  // namespace
}  // namespace quorvel::cli
