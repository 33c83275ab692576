#include "quality/zimg_upsample.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli/scoring/subsample.h"

namespace quorvel::quality {
namespace {

using cli::Planes;

// 10-bit 4:4:4 with Cb rising 8 codes a row and Cr 8 codes a column.
Planes Ramps(int32_t w, int32_t h) {
  cli::Y4mFormat f;
  f.width = w;
  f.height = h;
  f.bitDepth = 10;
  f.chroma444 = true;
  Planes p;
  cli::ResizePlanes(f, &p);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      p.y[i] = uint16_t(x + y);
      p.cb[i] = uint16_t(100 + 8 * y);
      p.cr[i] = uint16_t(100 + 8 * x);
    }
  return p;
}

// The subsampler's filter is symmetric about each chroma site, so a ramp
// comes through it exactly; bilinear upsampling told the same sites gives
// the ramp back away from the edges, while a siting off by a quarter of a
// field line (half a frame row) or half a column is 4 codes out.
TEST(ZimgUpsample, IsToldTheSitingTheSubsamplerGives) {
  struct Case {
    int32_t w, h;
    bool interlaced;
  };
  for (const Case& c : {Case{64, 48, false}, Case{64, 48, true}, Case{37, 29, false},
                        Case{37, 30, true}, Case{37, 27, true}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) +
                 (c.interlaced ? " interlaced" : " progressive"));
    const Planes source = Ramps(c.w, c.h);
    Planes in420, out;
    cli::SubsampleTo420(source, c.interlaced, &in420);
    std::string error;
    ASSERT_TRUE(ZimgUpsample(in420, c.interlaced, &out, &error)) << error;
    ASSERT_EQ(out.width, c.w);
    ASSERT_EQ(out.height, c.h);
    ASSERT_EQ(out.cb.size(), source.cb.size());
    EXPECT_EQ(out.y, source.y);
    const int32_t edge = c.interlaced ? 6 : 3;
    for (int32_t y = edge; y < c.h - edge; ++y)
      for (int32_t x = 3; x < c.w - 3; ++x) {
        const size_t i = size_t(y) * c.w + x;
        ASSERT_LE(std::abs(out.cb[i] - source.cb[i]), 1) << "Cb at " << x << "," << y;
        ASSERT_LE(std::abs(out.cr[i] - source.cr[i]), 1) << "Cr at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace quorvel::quality
