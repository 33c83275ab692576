#include <gtest/gtest.h>

#include "cli/estimate/advice.h"

namespace quorvel::cli {
namespace {

using Subsampling = CompareSummary::Subsampling;
using Basis = Subsampling::Basis;

// How a clip's chroma is taken to have been made, from the two correlations,
// the scan it was read with and its I tag: the chroma wherever it tells,
// whatever the tag; where it does not, whole frames on a clip read
// interlaced from frames that tell, though its tag says fields; else the tag.
TEST(SubsamplingVerdict, TheChromaThenTheLeastCostThenTheTag) {
  struct Case {
    double byFields, wholeFrames;
    bool interlacedScan;
    char tag;
    Basis basis;
    bool madeByFields;
  } const cases[] = {
      {0.40, 0.20, true, 'p', Basis::kChroma, true},
      {0.20, 0.40, false, 't', Basis::kChroma, false},
      {0.20, 0.40, true, 'b', Basis::kChroma, false},
      {0.42, 0.40, true, 't', Basis::kLeastCost, false},
      {0.40, 0.42, false, 't', Basis::kTag, true},
      {0.40, 0.42, false, 'b', Basis::kTag, true},
      {0.42, 0.40, false, 'p', Basis::kUntagged, false},
      {0.42, 0.40, false, '?', Basis::kUntagged, false},
  };
  for (const Case& c : cases) {
    Subsampling s;
    s.read = true;
    s.byFields = c.byFields;
    s.wholeFrames = c.wholeFrames;
    s.interlacedScan = c.interlacedScan;
    s.tag = c.tag;
    SCOPED_TRACE(::testing::Message()
                 << c.byFields << " " << c.wholeFrames << " " << c.interlacedScan << " " << c.tag);
    EXPECT_EQ(s.Why(), c.basis);
    EXPECT_EQ(s.MadeByFields(), c.madeByFields);
  }
}

}  // namespace
}  // namespace quorvel::cli
