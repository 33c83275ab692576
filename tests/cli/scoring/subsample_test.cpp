#include "cli/scoring/subsample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quorvel::cli {
namespace {

Planes Picture(int32_t w, int32_t h, const std::vector<uint16_t>& cb,
               const std::vector<uint16_t>& cr) {
  Planes p;
  p.width = p.chromaWidth = w;
  p.height = p.chromaHeight = h;
  p.bitDepth = 10;
  for (int32_t i = 0; i < w * h; ++i) p.y.push_back(uint16_t(1000 - i));
  p.cb = cb;
  p.cr = cr.empty() ? cb : cr;
  return p;
}

std::vector<uint16_t> Ramp(int32_t h, uint16_t step) {
  std::vector<uint16_t> v;
  for (int32_t y = 0; y < h; ++y) v.push_back(uint16_t(step * y));
  return v;
}

struct Case {
  const char* name;
  int32_t w, h;
  bool interlaced;
  std::vector<uint16_t> cb;        // w x h
  std::vector<uint16_t> expected;  // (w+1)/2 x (h+1)/2
};

// Worked by hand from the taps: horizontal 1 2 1 on columns 2i-1 .. 2i+1;
// vertical 1 3 3 1 on rows 2k-1 .. 2k+2 (progressive), 3 7 5 1 and 1 5 7 3 on
// field lines 2k-1 .. 2k+2 (interlaced, even and odd field); edges clamped;
// one rounding, half up.
const Case kCases[] = {
    // Horizontal only (one row, so vertical taps all land on it): an impulse
    // of 64 at column 3 reaches chroma columns 1 and 2 with weight 1/4 each.
    {"horizontal impulse", 6, 1, false, {0, 0, 0, 64, 0, 0}, {0, 16, 16}},
    // Odd width: the last chroma column sits on the last column, whose right
    // neighbour is clamped to itself: (0 + 2*100 + 100) / 4 = 75.
    {"odd width clamps right", 3, 1, false, {0, 0, 100}, {0, 75}},
    {"left edge clamps", 4, 1, false, {40, 0, 0, 0}, {30, 0}},
    // Progressive ramp 8y: interior lines sit midway, 8 * (2k + 1/2); the top
    // one is (0 + 3*0 + 3*8 + 16) / 8 = 5, the bottom one (24 + 3*32 + 3*40 + 40) / 8 = 35.
    {"progressive midway", 1, 6, false, Ramp(6, 8), {5, 20, 35}},
    // 4 / 8 rounds up.
    {"progressive rounding", 1, 4, false, {0, 0, 0, 1}, {0, 1}},
    // Interlaced ramp 8y, 16 rows: field lines of the even field hold 16l,
    // of the odd field 16l + 8; chroma lines alternate even, odd. Interior
    // lines sit a quarter (even) and three quarters (odd) of a field line
    // below the first line of their pair: 32k + 4 and 32k + 20.
    {"interlaced sitings", 1, 16, true, Ramp(16, 8), {7, 21, 36, 52, 68, 84, 99, 113}},
    // Fields apart: even rows 0, odd rows 100. Interlaced keeps them apart;
    // progressive mixes them: (100 + 0 + 300 + 0) / 8 = 50 inside, and at the
    // clamped edges 300 / 8 = 37.5 and 500 / 8 = 62.5, rounded up.
    {"fields kept apart", 1, 8, true, {0, 100, 0, 100, 0, 100, 0, 100}, {0, 100, 0, 100}},
    {"fields mixed", 1, 8, false, {0, 100, 0, 100, 0, 100, 0, 100}, {38, 50, 50, 63}},
    // Height 3 interlaced: the even field has rows 0 and 2, the odd field only
    // row 1. Even line: (3*10 + 7*10 + 5*90 + 90) / 16 = 40.
    {"interlaced odd height", 1, 3, true, {10, 50, 90}, {40, 50}},
    // Both directions at once: 64 at (2, 1) weighs 2 (column) x 3 (row 1 in
    // line 0) / 32 = 12 and 2 x 1 / 32 = 4 in line 1.
    {"2-D", 4, 4, false, {0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 12, 0, 4}},
};

TEST(Subsample, HandComputedValues) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Planes in = Picture(c.w, c.h, c.cb, {});
    Planes out;
    SubsampleTo420(in, c.interlaced, &out);
    EXPECT_EQ(out.chromaWidth, (c.w + 1) / 2);
    EXPECT_EQ(out.chromaHeight, (c.h + 1) / 2);
    EXPECT_EQ(out.cb, c.expected);
    EXPECT_EQ(out.cr, c.expected);
    EXPECT_EQ(out.y, in.y);
    EXPECT_EQ(out.bitDepth, 10);
  }
}

TEST(Subsample, CbAndCrSeparately) {
  // A Cr that differs from Cb: each plane is made from its own source only.
  const Planes in = Picture(2, 2, {0, 0, 0, 0}, {80, 80, 80, 80});
  Planes out;
  SubsampleTo420(in, false, &out);
  EXPECT_EQ(out.cb, std::vector<uint16_t>{0});
  EXPECT_EQ(out.cr, std::vector<uint16_t>{80});
}

TEST(Subsample, FullScaleSixteenBits) {
  // The largest samples do not overflow the weighted sums.
  const Planes in = Picture(5, 7, std::vector<uint16_t>(35, 65535), {});
  for (bool interlaced : {false, true}) {
    Planes out;
    SubsampleTo420(in, interlaced, &out);
    EXPECT_EQ(out.cb, std::vector<uint16_t>(12, 65535));
  }
}

}  // namespace
}  // namespace quorvel::cli
