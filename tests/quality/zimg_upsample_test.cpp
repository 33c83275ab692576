#include "quality/zimg_upsample.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/scoring/subsample.h"
#include "tests/support/scratch_dir.h"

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

// 8-bit 4:4:4 with detail at every scale (a hash of the position, smoothed
// a little), where rounding inside zimg shows.
Planes Texture(int32_t w, int32_t h) {
  cli::Y4mFormat f;
  f.width = w;
  f.height = h;
  f.chroma444 = true;
  Planes p;
  cli::ResizePlanes(f, &p);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      const uint32_t hash = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
      p.y[i] = uint16_t(16 + (x * 3 + y * 5) % 220);
      p.cb[i] = uint16_t(40 + (hash >> 7) % 64 + (x * 2) % 100);
      p.cr[i] = uint16_t(60 + (hash >> 13) % 48 + (y * 3) % 120);
    }
  return p;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// At 8 bits zimg is fed bytes, as ffmpeg's zscale feeds it: the chroma comes
// back exactly as zscale upsamples the same 4:2:0 (bilinear, chroma on the
// left). Fed as 16-bit words at depth 8, zimg rounds differently.
TEST(ZimgUpsample, EightBitsAsZscaleHandsThemOver) {
  if (std::system("ffmpeg -v quiet -h filter=zscale > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no ffmpeg with zscale";
  test::ScratchDir dir;
  const int32_t w = 64, h = 48;
  Planes in420, ours, theirs;
  cli::SubsampleTo420(Texture(w, h), false, &in420);
  std::string error;
  ASSERT_TRUE(ZimgUpsample(in420, false, &ours, &error)) << error;
  {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(dir.File("in.y4m").c_str(), "wb"));
    cli::Y4mFormat f;
    f.width = w;
    f.height = h;
    f.colorTag = "420mpeg2";
    f.frameRate = "25:1";
    f.interlace = 'p';
    cli::Y4mWriter writer(out.get());
    ASSERT_TRUE(writer.WriteHeader(f) && writer.WriteFrame(in420));
  }
  const std::string command = "ffmpeg -v error -nostdin -y -i '" + dir.File("in.y4m") +
                              "' -vf zscale=f=bilinear:cin=left,format=yuv444p -f yuv4mpegpipe '" +
                              dir.File("out.y4m") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(dir.File("out.y4m").c_str(), "rb"));
  ASSERT_TRUE(in);
  cli::Y4mReader reader(in.get());
  cli::Y4mFormat f;
  ASSERT_TRUE(reader.ReadHeader(&f, &error)) << error;
  ASSERT_EQ(reader.ReadFrame(&theirs, &error), cli::Y4mReader::Result::kFrame) << error;
  EXPECT_EQ(ours.cb, theirs.cb);
  EXPECT_EQ(ours.cr, theirs.cr);
}

}  // namespace
}  // namespace quorvel::quality
