#include "cli/scoring/setting_scores.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/built_plugin.h"
#include "tests/support/random_seed.h"

namespace quorvel::cli {
namespace {

Planes RandomPlanes(std::mt19937& rng, int32_t w, int32_t h, int32_t cw, int32_t ch, int bits) {
  Planes p;
  p.width = w;
  p.height = h;
  p.chromaWidth = cw;
  p.chromaHeight = ch;
  p.bitDepth = bits;
  auto fill = [&](std::vector<uint16_t>* plane, size_t n) {
    plane->resize(n);
    for (uint16_t& s : *plane) s = uint16_t(rng() % (1u << bits));
  };
  fill(&p.y, size_t(w) * size_t(h));
  fill(&p.cb, size_t(cw) * size_t(ch));
  fill(&p.cr, size_t(cw) * size_t(ch));
  return p;
}

// Measure scores each row as it is rebuilt, and scores Cr by Cb's error where
// the two planes are one (the luma standing in for both): its errors must be
// those of each setting's whole rebuilt frame, Cb and Cr alike or not, on
// odd sizes, both spreads and at 8 and 16 bits; within a region given
// (random flags, runs of every length), those of its samples alone.
TEST(SettingComparison, MeasuresWhatEachSettingRebuilds) {
  std::mt19937 rng(test::Seed());
  struct Case {
    int32_t w, h;
    int bits;
    bool alike;
  };
  for (const Case& c : {Case{37, 22, 8, false}, Case{37, 22, 8, true}, Case{64, 31, 16, true},
                        Case{19, 40, 10, false}}) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "seed " << test::Seed() << " " << c.w << "x" << c.h << " bits " << c.bits
                   << (c.alike ? " alike" : "") << (interlaced ? " interlaced" : " progressive"));
      Planes in420 = RandomPlanes(rng, c.w, c.h, (c.w + 1) / 2, (c.h + 1) / 2, c.bits);
      Planes target = RandomPlanes(rng, c.w, c.h, c.w, c.h, c.bits);
      if (c.alike) {
        in420.cr = in420.cb;
        target.cr = target.cb;
      }
      std::vector<uint8_t> region(size_t(c.w) * size_t(c.h));
      for (uint8_t& flag : region) flag = uint8_t(rng() % 3 == 0);
      SettingComparison comparison(test::BuiltPlugin(), interlaced);
      const FrameErrors e = comparison.Measure(target, in420, &region);
      ASSERT_EQ(e.cb.size(), comparison.Settings().size());
      ASSERT_EQ(e.regionCb.size(), comparison.Settings().size());
      for (size_t i = 0; i < comparison.Settings().size(); ++i) {
        Planes rebuilt;
        comparison.Rebuild(in420, comparison.Settings()[i], &rebuilt);
        EXPECT_EQ(e.cb[i], SquaredError(target.cb, rebuilt.cb)) << "setting " << i;
        EXPECT_EQ(e.cr[i], SquaredError(target.cr, rebuilt.cr)) << "setting " << i;
        uint64_t regionCb = 0, regionCr = 0;
        for (size_t k = 0; k < region.size(); ++k) {
          if (region[k] == 0) continue;
          regionCb += SquaredError(&target.cb[k], &rebuilt.cb[k], 1);
          regionCr += SquaredError(&target.cr[k], &rebuilt.cr[k], 1);
        }
        EXPECT_EQ(e.regionCb[i], regionCb) << "setting " << i;
        EXPECT_EQ(e.regionCr[i], regionCr) << "setting " << i;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel::cli
