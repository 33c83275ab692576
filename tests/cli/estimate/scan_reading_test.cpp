#include "cli/estimate/scan_reading.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::cli {
namespace {

// A clip's reading from its frames' readings: p progressive, t and b an
// order, i interlaced with no order, - no evidence.
ScanVerdict Read(const std::string& frames) {
  ScanReader reader;
  for (char f : frames)
    reader.Add(f == 'p'   ? FrameScan::kProgressive
               : f == 't' ? FrameScan::kTopFirst
               : f == 'b' ? FrameScan::kBottomFirst
               : f == 'i' ? FrameScan::kInterlaced
                          : FrameScan::kNoEvidence);
  return reader.Verdict();
}

TEST(ScanReader, OneFieldOrderThroughoutIsInterlacingAndAMixedOneIsNot) {
  struct Case {
    const char* frames;
    ScanVerdict::Scan scan;
    char order;
  } const cases[] = {
      {"ttttttt", ScanVerdict::Scan::kInterlaced, 't'},
      {"bbbbiib", ScanVerdict::Scan::kInterlaced, 'b'},
      {"ttttpttttbtt", ScanVerdict::Scan::kInterlaced, 't'},  // one stray frame in ten
      {"iiiip", ScanVerdict::Scan::kInterlaced, 0},
      {"pppppt", ScanVerdict::Scan::kProgressive, 0},
      // A hand-held progressive clip whose frames jump: both orders.
      {"ptbpbpb", ScanVerdict::Scan::kProgressive, 0},
      {"tbtbtbtb", ScanVerdict::Scan::kProgressive, 0},
      {"ttbtiti", ScanVerdict::Scan::kProgressive, 0},
      {"t------------------------------", ScanVerdict::Scan::kStill, 0},
  };
  for (const Case& c : cases) {
    const ScanVerdict v = Read(c.frames);
    EXPECT_EQ(v.scan, c.scan) << c.frames << ": " << DescribeVerdict(v);
    EXPECT_EQ(v.order, c.order) << c.frames << ": " << DescribeVerdict(v);
    EXPECT_EQ(v.mixedOrder,
              v.topFirst > 0 && v.bottomFirst > 0 && v.scan == ScanVerdict::Scan::kProgressive)
        << c.frames;
  }
  EXPECT_EQ(DescribeVerdict(Read("ptbpbpb")), "progressive (its frames read both field orders)");
}

}  // namespace
}  // namespace quorvel::cli
