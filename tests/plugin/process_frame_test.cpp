/*
 * Runs the plug-in's frame callback on random frames and compares each chroma sample with the
 * independent model. The model works on planes copied out of the frame beforehand, because the
 * plug-in filters the frame in place. Along with the chroma, the tests check that luma, padding
 * and guard pixels keep their values. A last test hands over records with impossible geometry or
 * no pixels, which must return 1 and change nothing.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/support/plugin_under_test.h"
#include "tests/support/random_seed.h"

namespace quorvel::test {
namespace {

// The pointer to member picks Cb or Cr, and the copy drops the padding columns, so the plane's
// stride is w, not the frame's pitch.
Plane PlaneOf(GuardedFrame& f, int16_t YccPixel::*component) {
  Plane p{f.w(), f.h(), std::vector<int32_t>(size_t(f.w()) * size_t(f.h()))};
  for (int32_t y = 0; y < f.h(); ++y)
    for (int32_t x = 0; x < f.w(); ++x) p(x, y) = f.At(x, y).*component;
  return p;
}

// Both model planes must be computed before Process overwrites the frame. A failed ASSERT leaves
// only this helper, so callers test HasFatalFailure themselves.
void ExpectMatchesModel(GuardedFrame& frame, const host::Controls& c) {
  const Plane cb = ModelFilter(PlaneOf(frame, &YccPixel::cb), c);
  const Plane cr = ModelFilter(PlaneOf(frame, &YccPixel::cr), c);
  FrameRecord record = frame.Record();
  ASSERT_EQ(Plugin().Process(c, record), 1);
  ASSERT_EQ(frame.OutsideChanges(), "");
  for (int32_t y = 0; y < frame.h(); ++y)
    for (int32_t x = 0; x < frame.w(); ++x) {
      ASSERT_EQ(frame.At(x, y).cb, cb(x, y)) << "Cb at x " << x << " y " << y;
      ASSERT_EQ(frame.At(x, y).cr, cr(x, y)) << "Cr at x " << x << " y " << y;
    }
}

// The seed is part of the text so that a failing random frame can be generated again.
std::string Describe(const host::Controls& c, const GuardedFrame& f) {
  return "vertical " + std::to_string(c.vertical) + " horizontal " + std::to_string(c.horizontal) +
         " progressive " + std::to_string(c.progressive) + ", " + std::to_string(f.w()) + "x" +
         std::to_string(f.h()) + " pitch " + std::to_string(f.pitch()) + ", seed " +
         std::to_string(Seed());
}

// Every control combination the host can hand in, including values outside
// the ranges, on random geometries and pitches inside guard bands.
TEST(ProcessFrame, MatchesTheModelForEveryControlValue) {
  std::mt19937 rng(Seed());
  // Six vertical, four horizontal and four progressive values make 96 combinations, each run on 6
  // frames. In the model, vertical -1 and 4 change nothing, horizontal acts only at 1, and any
  // nonzero progressive counts as on.
  for (int32_t vertical = -1; vertical <= 4; ++vertical)
    for (int32_t horizontal = -1; horizontal <= 2; ++horizontal)
      for (int32_t progressive = -1; progressive <= 2; ++progressive)
        for (int round = 0; round < 6; ++round) {
          const host::Controls c{vertical, horizontal, progressive};
          const int32_t w = 1 + int32_t(rng() % 24);
          const int32_t h = 1 + int32_t(rng() % 30);
          const int32_t pitch = w + int32_t(rng() % 5);
          GuardedFrame frame(w, h, pitch, 16, rng);
          SCOPED_TRACE(Describe(c, frame));
          ExpectMatchesModel(frame, c);
          if (HasFatalFailure()) return;
        }
}

// The allocation ends at the last picture pixel, so a read or write past the
// picture is caught by the sanitizer build.
TEST(ProcessFrame, StaysInsideATightBuffer) {
  std::mt19937 rng(Seed() + 1);
  for (int32_t vertical = 1; vertical <= 3; ++vertical)
    for (int32_t progressive = 0; progressive <= 1; ++progressive)
      for (int32_t h = 1; h <= 14; ++h) {
        // Heights 1 to 14 end the picture at every position within the model's four-row groups,
        // where a missing neighbour row matters most.
        const host::Controls c{vertical, 1, progressive};
        const int32_t w = 1 + int32_t(rng() % 9);
        GuardedFrame frame(w, h, w + int32_t(rng() % 3), 0, rng);
        SCOPED_TRACE(Describe(c, frame));
        ExpectMatchesModel(frame, c);
        if (HasFatalFailure()) return;
      }
}

TEST(ProcessFrame, DegenerateRecordsAreNoOps) {
  struct Case {
    int32_t w, h, pitch;
  };
  // Zero and negative sizes, a pitch of 4 below the width of 8, and a negative pitch.
  const Case cases[] = {{0, 8, 8}, {8, 0, 8}, {-4, 8, 8}, {8, -4, 8}, {8, 8, 4}, {8, 8, -8}};
  std::mt19937 rng(Seed() + 2);
  for (const Case& k : cases) {
    // The buffer is a real 8x8 picture and only the record misstates it, so any write made through
    // the record would show up in ChangedAnywhere.
    GuardedFrame frame(8, 8, 8, 16, rng);
    FrameRecord record = frame.Record();
    record.w = k.w;
    record.h = k.h;
    record.pitch = k.pitch;
    for (int32_t vertical = 0; vertical <= 3; ++vertical) {
      EXPECT_EQ(Plugin().Process({vertical, 1, vertical % 2}, record), 1);
    }
    EXPECT_FALSE(frame.ChangedAnywhere()) << k.w << "x" << k.h << " pitch " << k.pitch;
  }
  // The geometry here is valid, which leaves the null pixel pointer as the only reason to do
  // nothing.
  FrameRecord none{};
  none.w = 8;
  none.h = 8;
  none.pitch = 8;
  EXPECT_EQ(Plugin().Process({1, 1, 1}, none), 1);
}

}  // namespace
}  // namespace quorvel::test
