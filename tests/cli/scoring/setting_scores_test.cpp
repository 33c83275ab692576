#include "cli/scoring/setting_scores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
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

// Tables weighed in dB: each setting's PSNR is the weighed sum of the
// tables' PSNRs, Cb and Cr each, the rows best first with their gains over
// plain repetition; an exact rebuild in a table of negative weight counts as
// the least error, not as an infinitely bad score.
TEST(ErrorTable, WeighedScoresSumEachTablesPsnrByItsWeight) {
  const std::vector<Setting> settings = AllSettings(false);
  const size_t n = settings.size();
  auto table = [&](uint64_t base, uint64_t step) {
    FrameErrors e;
    e.samples = 100;
    for (size_t i = 0; i < n; ++i) {
      e.cb.push_back(base + step * ((i * 5) % n));
      e.cr.push_back(base + 2 * step * ((i * 3) % n));
    }
    ErrorTable t;
    t.Add(e);
    return t;
  };
  const ErrorTable a = table(400, 30), b = table(900, 7), c = table(0, 11);  // c: one exact
  const std::vector<std::pair<const ErrorTable*, double>> weights = {
      {&a, 0.75}, {&b, 0.5}, {&c, -0.25}};
  const std::vector<SettingScore> weighed = ErrorTable::WeighedScores(weights, settings, 8);
  ASSERT_EQ(weighed.size(), n);
  auto find = [](const std::vector<SettingScore>& scores, const Setting& s) {
    for (const SettingScore& x : scores)
      if (SettingName(x.setting) == SettingName(s)) return x;
    ADD_FAILURE() << SettingName(s);
    return SettingScore();
  };
  const double least = PsnrFromMse(ErrorTable::kLeastMse, 8);
  const std::vector<SettingScore> sa = a.Scores(settings, 8), sb = b.Scores(settings, 8),
                                  sc = c.Scores(settings, 8);
  for (const Setting& s : settings) {
    const SettingScore w = find(weighed, s), x = find(sa, s), y = find(sb, s), z = find(sc, s);
    const double zCb = std::isinf(z.cbPsnr) ? least : z.cbPsnr;
    const double zCr = std::isinf(z.crPsnr) ? least : z.crPsnr;
    EXPECT_NEAR(w.cbPsnr, 0.75 * x.cbPsnr + 0.5 * y.cbPsnr - 0.25 * zCb, 1e-9) << SettingName(s);
    EXPECT_NEAR(w.crPsnr, 0.75 * x.crPsnr + 0.5 * y.crPsnr - 0.25 * zCr, 1e-9) << SettingName(s);
    EXPECT_TRUE(std::isfinite(w.chromaPsnr)) << SettingName(s);
    EXPECT_NEAR(w.gain, w.chromaPsnr - find(weighed, settings[0]).chromaPsnr, 1e-9);
  }
  for (size_t i = 1; i < n; ++i) EXPECT_LE(weighed[i - 1].chromaMse, weighed[i].chromaMse);
  const ErrorTable empty;
  EXPECT_TRUE(ErrorTable::WeighedScores({{&a, 1.0}, {&empty, 0.0}}, settings, 8).empty());
}

}  // namespace
}  // namespace quorvel::cli
