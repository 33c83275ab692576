/*
 * Sends small pictures with known rows through the plugin with the vertical control at zero, and
 * compares both chroma planes with worked results. Even columns carry the real samples; an odd
 * column becomes the average of its two neighbours, or a copy of the left one at the right edge. A
 * second test varies the controls to see when the pass runs.
 */
#include <gtest/gtest.h>

#include "tests/support/plugin_under_test.h"

namespace quorvel::test {
namespace {

constexpr host::Controls kHorizontalOnly{0, 1, 0};

// One row: Cb and Cr given separately, so a swap of the two shows.
struct RowCase {
  const char* name;
  std::vector<int16_t> cb, cr, cbOut, crOut;
};

TEST(HorizontalPass, WorkedRows) {
  // An average is (a + b + 1) / 2, truncated: 10 and 20 give 31 / 2 = 15, while -10 and -20 give
  // -29 / 2 = -14. Two samples of 32767 add up to more than 16 bits hold, so the sum needs a wider
  // type.
  const std::vector<RowCase> cases = {
      {"AvgUp truncates toward zero",
       {10, kAny, 20, kAny},
       {-10, kAny, -20, kAny},
       {10, 15, 20, 20},
       {-10, -14, -20, -20}},
      {"two -1 average to 0",
       {-1, kAny, -1, kAny},
       {-4, kAny, 1, kAny},
       {-1, 0, -1, -1},
       {-4, -1, 1, 1}},
      {"width 2 copies column 0", {7, kAny}, {-7, kAny}, {7, 7}, {-7, -7}},
      {"width 1 has nothing to rebuild", {kAny}, {-3}, {kAny}, {-3}},
      {"odd width keeps its last column",
       {2, kAny, 4, kAny, 8},
       {0, kAny, -5, kAny, 9},
       {2, 3, 4, 6, 8},
       {0, -2, -5, 2, 9}},
      {"width 3", {2, kAny, 5}, {-32768, kAny, 32767}, {2, 4, 5}, {-32768, 0, 32767}},
      {"extremes",
       {32767, kAny, 32767, kAny},
       {-32768, kAny, -32768, kAny},
       {32767, 32767, 32767, 32767},
       {-32768, -32767, -32768, -32768}},
  };
  for (const RowCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Two identical rows: the pass works row by row, never across rows.
    Picture in{int32_t(k.cb.size()), 2, {}, {}};
    for (int row = 0; row < 2; ++row) {
      in.cb.insert(in.cb.end(), k.cb.begin(), k.cb.end());
      in.cr.insert(in.cr.end(), k.cr.begin(), k.cr.end());
    }
    const Picture out = RunThroughPlugin(in, kHorizontalOnly);
    for (int row = 0; row < 2; ++row) {
      const auto w = k.cb.size();
      // Rows lie back to back, w samples each, so row 1 runs from w up to 2 * w.
      EXPECT_EQ(std::vector<int16_t>(out.cb.begin() + row * w, out.cb.begin() + (row + 1) * w),
                k.cbOut);
      EXPECT_EQ(std::vector<int16_t>(out.cr.begin() + row * w, out.cr.begin() + (row + 1) * w),
                k.crOut);
    }
  }
}

// Only exactly 1 turns the pass on; an out-of-range vertical value does not
// stop it.
TEST(HorizontalPass, RunsOnlyForCheckValueOne) {
  const std::vector<int16_t> in = {10, kAny, 20, kAny};
  Picture row{4, 1, in, in};
  struct Case {
    host::Controls controls;
    bool runs;
  };
  const Case cases[] = {{{0, 1, 0}, true},  {{0, 2, 0}, false}, {{0, -1, 0}, false},
                        {{0, 0, 1}, false}, {{4, 1, 0}, true},  {{-1, 1, 1}, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message()
                 << "vertical " << k.controls.vertical << " horizontal " << k.controls.horizontal);
    // With the pass off, even the kAny samples must come back as they went in.
    const std::vector<int16_t> expected = k.runs ? std::vector<int16_t>{10, 15, 20, 20} : in;
    EXPECT_EQ(RunThroughPlugin(row, k.controls).cb, expected);
  }
}

}  // namespace
}  // namespace quorvel::test
