#include "cli/stream/host_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/stream/host_rows.h"

namespace quorvel::cli {
namespace {

// A 4:2:0 8-bit frame whose chroma sample (column c, line l) is 10 l + c in
// Cb and 100 + 10 l + c in Cr, and whose luma is 200 + its column.
Planes Numbered(int32_t w, int32_t h) {
  Y4mFormat f;
  f.width = w;
  f.height = h;
  Planes p;
  ResizePlanes(f, &p);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p.y[size_t(y) * w + x] = uint16_t(200 + x);
  for (int32_t l = 0; l < p.chromaHeight; ++l)
    for (int32_t c = 0; c < p.chromaWidth; ++c) {
      p.cb[size_t(l) * p.chromaWidth + c] = uint16_t(10 * l + c);
      p.cr[size_t(l) * p.chromaWidth + c] = uint16_t(100 + 10 * l + c);
    }
  return p;
}

// The Cb samples (back in sample units) of a spread frame, row by row.
std::vector<std::vector<int>> SpreadCb(const Planes& p, bool interlaced) {
  const int32_t pitch = p.width + 3;
  std::vector<YccPixel> buffer(size_t(pitch) * p.height, YccPixel{-7, -7, -7});
  SpreadToHost(p, interlaced, buffer.data(), pitch);
  std::vector<std::vector<int>> rows(p.height);
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      const YccPixel& px = buffer[size_t(y) * pitch + x];
      rows[y].push_back(HostToSample(px.cb, 8));
      EXPECT_EQ(HostToSample(px.cr, 8), 100 + HostToSample(px.cb, 8))
          << "Cr follows Cb at " << x << "," << y;
      EXPECT_EQ(HostToSample(px.y, 8), 200 + x) << "luma at " << x << "," << y;
    }
    for (int32_t x = p.width; x < pitch; ++x) {
      const YccPixel& px = buffer[size_t(y) * pitch + x];
      EXPECT_TRUE(px.y == -7 && px.cb == -7 && px.cr == -7)
          << "padding written at " << x << "," << y;
    }
  }
  return rows;
}

using Rows = std::vector<std::vector<int>>;

TEST(SpreadToHost, ProgressiveRepeatsEachSampleOverItsBlockOddSizes) {
  EXPECT_EQ(SpreadCb(Numbered(5, 5), false), (Rows{{0, 0, 1, 1, 2},
                                                   {0, 0, 1, 1, 2},
                                                   {10, 10, 11, 11, 12},
                                                   {10, 10, 11, 11, 12},
                                                   {20, 20, 21, 21, 22}}));
  EXPECT_EQ(SpreadCb(Numbered(1, 1), false), (Rows{{0}}));
}

TEST(SpreadToHost, InterlacedKeepsTheFieldsApart) {
  // Stream chroma line j belongs to field j % 2: frame rows 4k and 4k + 2 take
  // line 2k (even field), rows 4k + 1 and 4k + 3 take line 2k + 1.
  EXPECT_EQ(SpreadCb(Numbered(4, 8), true), (Rows{{0, 0, 1, 1},
                                                  {10, 10, 11, 11},
                                                  {0, 0, 1, 1},
                                                  {10, 10, 11, 11},
                                                  {20, 20, 21, 21},
                                                  {30, 30, 31, 31},
                                                  {20, 20, 21, 21},
                                                  {30, 30, 31, 31}}));
}

TEST(SpreadToHost, InterlacedHeightsNotAMultipleOfFourTakeTheFieldsLastLine) {
  // Height 6: three chroma lines; row 5 (odd field) would take line 3, which
  // does not exist, and takes its field's last line, 1.
  EXPECT_EQ(SpreadCb(Numbered(3, 6), true),
            (Rows{{0, 0, 1}, {10, 10, 11}, {0, 0, 1}, {10, 10, 11}, {20, 20, 21}, {10, 10, 11}}));
  // Height 2: one chroma line, which both rows take.
  EXPECT_EQ(SpreadCb(Numbered(2, 2), true), (Rows{{0, 0}, {0, 0}}));
  // Height 5: row 4 takes line 2.
  EXPECT_EQ(SpreadCb(Numbered(1, 5), true), (Rows{{0}, {10}, {0}, {10}, {20}}));
}

TEST(HostMapping, IsCentredWithFractionBitsBelowSixteenBits) {
  struct Case {
    uint16_t sample;
    int bits;
    int16_t host;
  };
  for (const Case& c : {Case{0, 8, -16384}, Case{128, 8, 0}, Case{129, 8, 128}, Case{255, 8, 16256},
                        Case{512, 10, 0}, Case{513, 10, 32}, Case{0, 10, -16384},
                        Case{1023, 10, 16352}, Case{0, 15, -16384}, Case{32767, 15, 16383},
                        Case{0, 16, -32768}, Case{32769, 16, 1}, Case{65535, 16, 32767}})
    EXPECT_EQ(SampleToHost(c.sample, c.bits), c.host) << c.sample << " at " << c.bits << " bits";
}

TEST(HostMapping, IsLosslessAtEveryDepth) {
  for (int bits = 8; bits <= 16; ++bits)
    for (uint32_t s = 0; s < (1u << bits); ++s)
      ASSERT_EQ(HostToSample(SampleToHost(uint16_t(s), bits), bits), s) << bits << " bits";
}

// Back to samples: to the nearest, halves up on both sides of the centre, then clamped.
TEST(HostMapping, RoundsToNearestHalvesUpAndClamps) {
  struct Case {
    int16_t host;
    int bits;
    uint16_t sample;
  };
  for (const Case& c :
       {// 8 bits, 128 to a sample: 63 and 64 either side of a half.
        Case{63, 8, 128}, Case{64, 8, 129}, Case{-64, 8, 128}, Case{-65, 8, 127}, Case{-1, 8, 128},
        Case{191, 8, 129}, Case{192, 8, 130}, Case{-192, 8, 127}, Case{-193, 8, 126},
        // 10 bits, 32 to a sample.
        Case{15, 10, 512}, Case{16, 10, 513}, Case{-16, 10, 512}, Case{-17, 10, 511},
        // 15 bits: one to a sample; 16 bits: unchanged.
        Case{-1, 15, 16383}, Case{-1, 16, 32767}, Case{1, 16, 32769},
        // Outside the range.
        Case{16320, 8, 255}, Case{32767, 8, 255}, Case{-16385, 8, 0}, Case{-16448, 8, 0},
        Case{-32768, 8, 0}, Case{16368, 10, 1023}, Case{32767, 10, 1023}, Case{-32768, 12, 0},
        Case{32767, 15, 32767}, Case{-32768, 15, 0}})
    EXPECT_EQ(HostToSample(c.host, c.bits), c.sample) << c.host << " at " << c.bits << " bits";
}

TEST(GatherFromHost, PassThroughGivesTheSpreadChromaAndTheLumaBack) {
  for (int bits : {8, 10, 16}) {
    Y4mFormat f;
    f.width = 7;
    f.height = 6;
    f.bitDepth = bits;
    Planes in;
    ResizePlanes(f, &in);
    std::mt19937 rng(bits);
    for (auto* plane : {&in.y, &in.cb, &in.cr})
      for (uint16_t& s : *plane) s = uint16_t(rng() % (1u << bits));
    std::vector<YccPixel> buffer(size_t(f.width) * f.height);
    SpreadToHost(in, true, buffer.data(), f.width);
    f.chroma444 = true;
    Planes out;
    ResizePlanes(f, &out);
    GatherFromHost(buffer.data(), f.width, &out, bits);
    EXPECT_EQ(out.y, in.y);
    for (int32_t y = 0; y < f.height; ++y)
      for (int32_t x = 0; x < f.width; ++x) {
        const size_t c =
            size_t(ChromaLineForRow(y, in.chromaHeight, true)) * in.chromaWidth + x / 2;
        ASSERT_EQ(out.cb[size_t(y) * f.width + x], in.cb[c]) << x << "," << y;
        ASSERT_EQ(out.cr[size_t(y) * f.width + x], in.cr[c]) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace quorvel::cli
