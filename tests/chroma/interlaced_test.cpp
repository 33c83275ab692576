/*
 * Runs columns of chroma through the three interlaced vertical methods and compares them with
 * worked results. Even and odd rows form two fields, and a row is rebuilt from rows of its own
 * parity. Methods 1 and 2 fill in missing rows, while method 3 blends rows that already hold
 * values. The last two tests check that columns and fields stay apart.
 */
#include <gtest/gtest.h>

#include "tests/support/plugin_under_test.h"

namespace quorvel::test {
namespace {

constexpr host::Controls kMethod1{1, 0, 0};
constexpr host::Controls kMethod2{2, 0, 0};
constexpr host::Controls kMethod3{3, 0, 0};

// Steps of 8 make blends in eighths come out whole, so the ramps test the weights apart from
// rounding.
std::vector<int16_t> Ramp(int h) {
  std::vector<int16_t> v;
  for (int y = 0; y < h; ++y) v.push_back(int16_t(8 * y));
  return v;
}

TEST(InterlacedMethod1, WorkedColumns) {
  // At height 8, rows 0, 3, 4 and 7 carry samples. Row 2 averages rows 0 and 4, (100 + 51 + 1) / 2
  // = 76, and row 5 averages rows 3 and 7, (31 - 20 + 1) / 2 = 6. Row 1 has no carrier above it in
  // its field, so it copies row 3; at height 3 there is no row 3 and row 1 stays as it was.
  ExpectColumnCases({
      {"height 8",
       kMethod1,
       {100, kAny, kAny, 31, 51, kAny, kAny, -20},
       {100, 31, 76, 31, 51, 6, 51, -20}},
      {"height 12",
       kMethod1,
       {100, kAny, kAny, 31, 51, kAny, kAny, -20, -3, kAny, kAny, 40},
       {100, 31, 76, 31, 51, 6, 24, -20, -3, 10, -3, 40}},
      // Outside the rule's heights: every row with both carriers inside is
      // averaged, the others copy the carrier of their field above them.
      {"height 4", kMethod1, {100, kAny, kAny, 31}, {100, 31, 100, 31}},
      {"height 6", kMethod1, {100, kAny, kAny, 31, 51, kAny}, {100, 31, 76, 31, 51, 31}},
      {"height 10",
       kMethod1,
       {100, kAny, kAny, 31, 51, kAny, kAny, -20, -3, kAny},
       {100, 31, 76, 31, 51, 6, 24, -20, -3, -20}},
      {"height 3", kMethod1, {100, kAny, kAny}, {100, kAny, 100}},
  });
}

TEST(InterlacedMethod2, WorkedColumns) {
  // Rows 0, 1, 4 and 5 carry samples. Row 3 is (-7 + 0) / 2 = -3, without the 1 that method 1
  // adds; a row whose lower carrier falls outside copies the upper one.
  ExpectColumnCases({
      {"height 8, AvgDown truncates",
       kMethod2,
       {100, -7, kAny, kAny, 51, 0, kAny, kAny},
       {100, -7, 75, -3, 51, 0, 51, 0}},
      {"height 4 copies", kMethod2, {100, -7, kAny, kAny}, {100, -7, 100, -7}},
      {"height 6", kMethod2, {100, -7, kAny, kAny, 51, 0}, {100, -7, 75, -3, 51, 0}},
      {"height 5", kMethod2, {100, -7, kAny, kAny, 51}, {100, -7, 75, -7, 51}},
      {"height 2", kMethod2, {100, -7}, {100, -7}},
  });
}

TEST(InterlacedMethod3, WorkedColumns) {
  // For b = 0, 4 and so on, rows b+2 and b+4 are blended from their old values, 5:3 and 1:7 in
  // eighths; rows b+3 and b+5 use 7:1 and 3:5. In the step edge, 0 and 64 give 24 and 56. Making
  // row 4 from the new 24 instead of the old 0 would give 59.
  ExpectColumnCases({
      {"step edge", kMethod3, {0, 0, 0, 0, 64, 64, 64, 64}, {0, 0, 24, 8, 56, 40, 64, 64}},
      {"ramp 8", kMethod3, Ramp(8), {0, 8, 22, 26, 30, 34, 48, 56}},
      {"ramp 12", kMethod3, Ramp(12), {0, 8, 22, 26, 30, 34, 54, 58, 62, 66, 80, 88}},
      {"floor on negatives", kMethod3, {0, 0, -7, 0, -1, 0, 0, 0}, {0, 0, -5, 0, -2, 0, 0, 0}},
      {"height 6", kMethod3, Ramp(6), {0, 8, 22, 26, 30, 34}},
      {"height 7", kMethod3, Ramp(7), {0, 8, 22, 26, 30, 34, 48}},
      // Row b+5 would be row h: the even-field rows still blend, b+3 stays.
      {"height 5", kMethod3, Ramp(5), {0, 8, 22, 24, 30}},
      {"height 9", kMethod3, Ramp(9), {0, 8, 22, 26, 30, 34, 54, 56, 62}},
      {"height 1", kMethod3, Ramp(1), Ramp(1)},
      {"height 2", kMethod3, Ramp(2), Ramp(2)},
      {"height 3", kMethod3, Ramp(3), Ramp(3)},
      {"height 4", kMethod3, Ramp(4), Ramp(4)},
      {"extremes",
       kMethod3,
       {0, 0, -32768, 32767, -32768, 32767},
       {0, 0, -32768, 32767, -32768, 32767}},
  });
}

// Each column carries its own values, so a column mix-up shows.
TEST(InterlacedMethod1, ColumnsStayApart) {
  const std::vector<int16_t> column = {100,  kAny, kAny, 31,   51,   kAny,
                                       kAny, -20,  -3,   kAny, kAny, 40};
  Picture in{4, 12, std::vector<int16_t>(48), std::vector<int16_t>(48)};
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool carrier = column[y] != kAny;
      // Adding x to both carriers raises their average by x, so row 5 is expected at 6 + x.
      in.cb[y * 4 + x] = int16_t(carrier ? column[y] + x : kAny);
      in.cr[y * 4 + x] = int16_t(carrier ? -column[y] - 2 * x : kAny);
    }
  const Picture out = RunThroughPlugin(in, kMethod1);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(out.cb[5 * 4 + x], 6 + x) << "column " << x;
    EXPECT_EQ(out.cb[6 * 4 + x], 24 + x) << "column " << x;
    EXPECT_EQ(out.cr[5 * 4 + x], ModelAvgUp(-31 - 2 * x, 20 - 2 * x)) << "column " << x;
  }
}

// Two fields of constant but different chroma: any mixing of the fields
// would move a value off its field's constant.
TEST(Interlaced, FieldsNeverMix) {
  for (const host::Controls& c : {kMethod1, kMethod2, kMethod3}) {
    // Heights 13, 14 and 15 leave 1, 2 and 3 rows after the last full group of four.
    for (int32_t h : {4, 8, 12, 13, 14, 15, 486}) {
      Picture in{3, h, {}, {}};
      for (int32_t y = 0; y < h; ++y)
        for (int x = 0; x < 3; ++x) {
          in.cb.push_back(y % 2 == 0 ? 1000 : 3000);
          in.cr.push_back(y % 2 == 0 ? 20000 : 16);
        }
      EXPECT_EQ(RunThroughPlugin(in, c).cb, in.cb) << "method " << c.vertical << " height " << h;
      EXPECT_EQ(RunThroughPlugin(in, c).cr, in.cr) << "method " << c.vertical << " height " << h;
    }
  }
}

}  // namespace
}  // namespace quorvel::test
