/*
 * Checks the vertical methods on progressive chroma, where a row is rebuilt from its direct
 * neighbours whatever their parity. Methods 1 and 2 fill odd rows from the even rows around them
 * and must give identical frames, while method 3 blends rows that already hold values. Worked
 * columns fix the numbers, and random pictures compare the first two methods.
 */
#include <gtest/gtest.h>

#include "tests/support/plugin_under_test.h"

namespace quorvel::test {
namespace {

constexpr host::Controls kAverage{1, 0, 1};
constexpr host::Controls kAverage2{2, 0, 1};
constexpr host::Controls kWeighted{3, 0, 1};
constexpr host::Controls kWeightedByTwo{3, 0, 2};  // any non-zero value is progressive

TEST(ProgressiveAverage, WorkedColumns) {
  // Two samples of -1 give (-1 - 1 + 1) / 2 = 0 because the division truncates; a right shift
  // would give -1.
  ExpectColumnCases({
      {"odd height", kAverage, {0, kAny, 10, kAny, 21}, {0, 5, 10, 16, 21}},
      {"method 2 is method 1", kAverage2, {0, kAny, 10, kAny, 21}, {0, 5, 10, 16, 21}},
      {"even height: last row copies h-2",
       kAverage,
       {0, kAny, 10, kAny, 21, kAny},
       {0, 5, 10, 16, 21, 21}},
      {"-1 and -1 give 0", kAverage, {-1, kAny, -1}, {-1, 0, -1}},
      {"extremes", kAverage, {-32768, kAny, 32767, kAny, -32768}, {-32768, 0, 32767, 0, -32768}},
      {"height 1", kAverage, {7}, {7}},
      {"height 2", kAverage, {7, kAny}, {7, 7}},
      {"height 3", kAverage, {4, kAny, 7}, {4, 6, 7}},
      {"check value 2 is progressive", {1, 0, 2}, {0, kAny, 10}, {0, 5, 10}},
  });
}

TEST(ProgressiveWeighted, WorkedColumns) {
  // Rows 1 and 2 blend 3:1 and 1:3, rows 3 and 4 likewise, and row 0 stays. Quarters go to the
  // nearest whole number: in 5, 0, -3, 5 the sum -9 / 4 gives -2, not the -3 of a bare floor. In
  // 0, 8, 0 the last row is 8 / 4 = 2, from the old 8 and not the new 6.
  ExpectColumnCases({
      {"ramp of pairs", kWeighted, {0, 0, 4, 4, 8, 8}, {0, 1, 3, 5, 7, 8}},
      {"floor on negative sums", kWeighted, {5, 0, -3, 5}, {5, -1, -2, 5}},
      {"floor, other signs", kWeighted, {-5, 0, 3, -5}, {-5, 1, 2, -5}},
      {"odd height blends the last row", kWeighted, {0, 8, 0}, {0, 6, 2}},
      {"extremes", kWeighted, {0, 32767, -32768, 0}, {0, 16383, -16384, 0}},
      {"height 1", kWeighted, {9}, {9}},
      {"height 2", kWeighted, {9, -9}, {9, -9}},
      {"check value 2 is progressive", kWeightedByTwo, {5, 0, -3, 5}, {5, -1, -2, 5}},
  });
}

TEST(ProgressiveAverage, SlidersOneAndTwoGiveIdenticalFrames) {
  std::mt19937 rng(11);
  for (int32_t h : {1, 2, 3, 8, 17}) {
    Picture in{9, h, {}, {}};
    for (int32_t i = 0; i < 9 * h; ++i) {
      in.cb.push_back(RandomSample(rng));
      in.cr.push_back(RandomSample(rng));
    }
    for (int32_t horizontal : {0, 1}) {
      const Picture one = RunThroughPlugin(in, {1, horizontal, 1});
      const Picture two = RunThroughPlugin(in, {2, horizontal, 1});
      EXPECT_EQ(one.cb, two.cb) << "height " << h;
      EXPECT_EQ(one.cr, two.cr) << "height " << h;
      // Two untouched frames would be equal too, so this shows that the method ran; a single row
      // has nothing to rebuild vertically.
      if (h >= 2) {
        EXPECT_NE(one.cb, in.cb) << "height " << h;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel::test
