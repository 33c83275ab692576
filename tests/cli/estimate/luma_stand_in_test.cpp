#include "cli/estimate/luma_stand_in.h"

#include "cli/estimate/chroma_stand_in.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::cli {
namespace {

struct SoftenCase {
  const char* name;
  int32_t w, h;
  bool interlaced;
  std::vector<uint16_t> in, expected;
};

// Worked by hand: [1 2 1] / 4 across, then down, each rounded half up; the
// nearest sample repeats beyond an edge.
const SoftenCase kSoftenCases[] = {
    // Across: (0 + 2*0 + 100 + 2) / 4 = 25, (0 + 200 + 0 + 2) / 4 = 50.
    {"across", 5, 1, false, {0, 0, 100, 0, 0}, {0, 25, 50, 25, 0}},
    {"right edge repeats", 3, 1, false, {0, 0, 100}, {0, 25, 75}},
    // Lines alternating by field: whole frames mix them, field by field
    // each field is flat and stays as it is.
    {"fields mixed", 1, 6, false, {0, 100, 0, 100, 0, 100}, {25, 50, 50, 50, 50, 75}},
    {"fields kept apart", 1, 6, true, {0, 100, 0, 100, 0, 100}, {0, 100, 0, 100, 0, 100}},
    // Down within the even field: rows 0, 2, 4 hold 0, 40, 0.
    {"down a field", 1, 5, true, {0, 7, 40, 7, 0}, {10, 7, 20, 7, 10}},
    // Both ways: a lone 64 spreads as 64 * [1 2 1]^T [1 2 1] / 16.
    {"both ways", 3, 3, false, {0, 0, 0, 0, 64, 0, 0, 0, 0}, {4, 8, 4, 8, 16, 8, 4, 8, 4}},
    {"sixteen bits", 2, 2, false, {65535, 65535, 65535, 65535}, {65535, 65535, 65535, 65535}},
};

TEST(LumaStandIn, SoftensAcrossAndDownWithinEachField) {
  for (const SoftenCase& c : kSoftenCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> out;
    SoftenPlane(c.in, c.w, c.h, c.interlaced, &out);
    EXPECT_EQ(out, c.expected);
  }
}

// The stand-in's target is the softened luma in both chroma planes, and its
// 4:2:0 chroma is that target subsampled, not the raw luma.
TEST(LumaStandIn, SubsamplesTheSoftenedLuma) {
  Planes frame;
  SetFrameShape(4, 2, 8, true, &frame);
  frame.y = {0, 0, 200, 200, 0, 0, 200, 200};
  frame.cb.assign(4, 128);
  frame.cr.assign(4, 128);
  Planes target, standIn;
  MakeLumaStandIn(frame, Mpeg2Siting(), false, &target, &standIn);
  const std::vector<uint16_t> softened = {0, 50, 150, 200, 0, 50, 150, 200};
  EXPECT_EQ(target.cb, softened);
  EXPECT_EQ(target.cr, softened);
  EXPECT_EQ(standIn.y, frame.y);
  std::vector<uint16_t> expected;
  SubsamplePlane(softened, 4, 2, 8, Mpeg2Siting().cb, Mpeg2Siting().lowpass, false, &expected);
  EXPECT_EQ(standIn.cb, expected);
  EXPECT_EQ(standIn.cr, expected);
}

// A frame whose planes all rise by 8 a row: 8 wide, 16 tall, 4:2:0.
Planes VerticalRamp() {
  Planes frame;
  SetFrameShape(8, 16, 8, true, &frame);
  frame.y.resize(8 * 16);
  frame.cb.resize(4 * 8);
  frame.cr.resize(4 * 8);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 8; ++x) frame.y[size_t(y) * 8 + x] = uint16_t(8 * y);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 4; ++x)
      frame.cb[size_t(y) * 4 + x] = frame.cr[size_t(y) * 4 + x] = uint16_t(8 * y);
  return frame;
}

// PAL DV puts Cr on the first line of each pair and Cb on the second: on a
// ramp rising downward, each stand-in's Cb lies a line below its Cr, so
// comes out larger by about a line's rise; MPEG-2 sites both alike.
TEST(StandIns, PalDvSitesCrOnTheFirstLineAndCbOnTheSecond) {
  const Planes frame = VerticalRamp();
  for (const char* tag : {"420paldv", "420mpeg2"}) {
    const bool palDv = std::string(tag) == "420paldv";
    Planes target, luma, chroma;
    MakeLumaStandIn(frame, SitingForColorTag(tag), false, &target, &luma);
    MakeChromaStandIn(frame, SitingForColorTag(tag), false, &target, &chroma);
    // Rows clear of the edges: the luma stand-in's chroma rows 1 .. 6, the
    // chroma stand-in's (a quarter of the frame) row 1 and 2.
    for (int32_t j = 1; j <= 6; ++j) {
      const int rise =
          luma.cb[size_t(j) * luma.chromaWidth] - luma.cr[size_t(j) * luma.chromaWidth];
      EXPECT_EQ(rise, palDv ? 8 : 0) << tag << " luma stand-in, chroma row " << j;
    }
    for (int32_t j = 1; j <= 2; ++j) {
      const size_t at = size_t(j) * chroma.chromaWidth;
      const int rise = chroma.cb[at] - chroma.cr[at];
      EXPECT_EQ(rise, palDv ? 8 : 0) << tag << " chroma stand-in, row " << j;
    }
  }
}

// A frame of interlaced video: its lines alternate by field (0 and 100)
// in the part that moves against the frame before, the upper half (and the
// row next to it); below, its fields show one still picture. Softened
// within each field where it moves, the fields stay apart there; across the
// frame's rows elsewhere.
TEST(LumaStandIn, SoftensWithinFieldsOnlyWhereTheFrameMoves) {
  Planes previous, frame;
  SetFrameShape(1, 8, 8, false, &frame);
  frame.y = {0, 100, 0, 100, 0, 100, 0, 100};
  previous = frame;
  previous.y = {50, 50, 50, 50, 0, 100, 0, 100};
  std::vector<uint8_t> moving;
  MovingSamples(frame, previous, &moving);
  EXPECT_EQ(moving, (std::vector<uint8_t>{1, 1, 1, 1, 1, 0, 0, 0}));
  Softening softening;
  softening.down = Softening::Down::kFieldsWhereMoving;
  softening.previous = &previous;
  Planes target;
  MakeLumaTarget(frame, softening, &target);
  EXPECT_EQ(target.cb, (std::vector<uint16_t>{0, 100, 0, 100, 0, 50, 50, 75}));
  EXPECT_EQ(target.cr, target.cb);
}

}  // namespace
}  // namespace quorvel::cli
