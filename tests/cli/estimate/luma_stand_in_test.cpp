#include "cli/estimate/luma_stand_in.h"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace quorvel::cli
