#include "cli/estimate/scan_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cli/scoring/subsample.h"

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
      {"ttbtpt", ScanVerdict::Scan::kProgressive, 0},
      // Frames with no order, every weave combing alike, are interlacing
      // too: a shaken picture's two stray frames among them are no mix.
      {"ttbtiti", ScanVerdict::Scan::kInterlaced, 't'},
      {"ptitiibtiitiitiitibiiti", ScanVerdict::Scan::kInterlaced, 't'},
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

// Luma of a clip whose motion is too slow for any frame to tell alone: level
// waves drifting down half a row a moment, which changes no sample by more
// than 4 between frames. Progressive ('p'), each frame one moment; top or
// bottom field first ('t', 'b'), its fields consecutive moments; held still
// with fresh noise on every frame ('n'), up to 3 levels either way.
std::vector<Planes> SlowClip(char scan, int frames) {
  constexpr double kPi = 3.14159265358979;
  std::mt19937 rng(11);
  std::vector<Planes> clip(static_cast<size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    Planes& p = clip[size_t(n)];
    SetFrameShape(160, 96, 8, true, &p);
    p.y.resize(size_t(p.width) * size_t(p.height));
    for (int32_t y = 0; y < p.height; ++y) {
      const bool laterField = (scan == 't' && y % 2 == 1) || (scan == 'b' && y % 2 == 0);
      const double moment = scan == 'n' ? 0 : 2 * n + (laterField ? 1 : 0);
      for (int32_t x = 0; x < p.width; ++x) {
        const double wave =
            40 * std::sin(2 * kPi * (y - 0.5 * moment) / 64) + 20 * std::sin(2 * kPi * x / 37);
        const int noise = scan == 'n' ? int(rng() % 7) - 3 : 0;
        p.y[size_t(y) * size_t(p.width) + size_t(x)] = uint16_t(std::lround(128 + wave) + noise);
      }
    }
  }
  return clip;
}

TEST(ScanReader, ReadsMotionTooFaintForAnyFrameFromTheClipPooled) {
  struct Case {
    char scan;
    ScanVerdict::Scan expected;
    char order;
  } const cases[] = {{'p', ScanVerdict::Scan::kProgressive, 0},
                     {'t', ScanVerdict::Scan::kInterlaced, 't'},
                     {'b', ScanVerdict::Scan::kInterlaced, 'b'},
                     {'n', ScanVerdict::Scan::kStill, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.scan));
    const std::vector<Planes> clip = SlowClip(c.scan, 12);
    ScanReader reader;
    for (size_t n = 1; n < clip.size(); ++n) {
      const FrameReading r = ReadFrame(clip[n], clip[n - 1]);
      EXPECT_EQ(r.scan, FrameScan::kNoEvidence);  // no frame tells alone
      reader.Add(r);
    }
    const ScanVerdict v = reader.Verdict();
    EXPECT_EQ(v.scan, c.expected) << DescribeVerdict(v);
    EXPECT_EQ(v.order, c.order) << DescribeVerdict(v);
    EXPECT_EQ(v.pooled, c.scan != 'n');
  }
}

// A cut in such a clip (its picture turned negative halfway) tells alone,
// progressive, as any frame unlike the one before it does; it has had its
// say, and the faint motion of the rest, pooled without it, reads the scan.
TEST(ScanReader, ACutStaysOutOfThePooledFaintMotion) {
  std::vector<Planes> clip = SlowClip('t', 12);
  for (size_t n = 6; n < clip.size(); ++n)
    for (uint16_t& y : clip[n].y) y = uint16_t(255 - y);
  ScanReader reader;
  for (size_t n = 1; n < clip.size(); ++n) {
    const FrameReading r = ReadFrame(clip[n], clip[n - 1]);
    EXPECT_EQ(r.scan, n == 6 ? FrameScan::kProgressive : FrameScan::kNoEvidence) << n;
    reader.Add(r);
  }
  const ScanVerdict v = reader.Verdict();
  EXPECT_TRUE(v.pooled);
  EXPECT_EQ(v.scan, ScanVerdict::Scan::kInterlaced) << DescribeVerdict(v);
  EXPECT_EQ(v.order, 't') << DescribeVerdict(v);
}

}  // namespace
}  // namespace quorvel::cli
