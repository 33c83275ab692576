#include "cli/estimate/scan_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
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
      {"pbtbpbp", ScanVerdict::Scan::kProgressive, 0},
      // Interlaced video moving in steps: progressive where a step falls
      // between frames, a stray frame of the other order in four.
      {"ttbtpt", ScanVerdict::Scan::kInterlaced, 't'},
      {"p-t--p-t--p-bt-p-t--p-t-", ScanVerdict::Scan::kInterlaced, 't'},
      // Frames with no order, every weave combing alike, are interlacing
      // too: a shaken picture's two stray frames among them are no mix.
      {"ttbtiti", ScanVerdict::Scan::kInterlaced, 't'},
      {"ptitiibtiitiitiitibiiti", ScanVerdict::Scan::kInterlaced, 't'},
      {"t------------------------------", ScanVerdict::Scan::kStill, 0},
      // Fewer than one frame in six tells: still, unless the faint motion
      // of the rest says otherwise (none here).
      {"-----p-----------p------", ScanVerdict::Scan::kStill, 0},
      {"---p---p---p", ScanVerdict::Scan::kProgressive, 0},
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

// A frame's combing sums: the frame's own, its top field with the previous
// bottom, its bottom field with the previous top, and against its own field
// two rows away; a tenth of its pixels moving.
FrameCombing Combing(double own, double top, double bottom, double ownField) {
  FrameCombing c;
  c.own = own;
  c.topWithPrevious = top;
  c.bottomWithPrevious = bottom;
  c.ownField = ownField;
  c.moving = 100;
  c.examined = 1000;
  return c;
}

TEST(ScanReader, AFrameReadsTheCrossWeaveCombingLessAsItsFieldOrder) {
  struct Case {
    FrameCombing c;
    FrameScan scan;
  } const cases[] = {
      // Above the frame's own combing: both alike, or one near it.
      {Combing(100, 150, 155, 200), FrameScan::kProgressive},
      {Combing(100, 102, 160, 200), FrameScan::kTopFirst},
      {Combing(100, 160, 95, 200), FrameScan::kBottomFirst},
      {Combing(100, 40, 160, 200), FrameScan::kTopFirst},
      // Below it, the frame itself not combing: the same.
      {Combing(100, 60, 62, 200), FrameScan::kProgressive},
      {Combing(100, 55, 100, 200), FrameScan::kTopFirst},
      {Combing(100, 100, 70, 200), FrameScan::kBottomFirst},
      // Within a tenth of it: every weave combs alike.
      {Combing(100, 95, 105, 200), FrameScan::kNoEvidence},
      {Combing(100, 95, 105, 50), FrameScan::kInterlaced},
      // Below it where the frame combs (fields far apart): no order.
      {Combing(100, 20, 60, 50), FrameScan::kInterlaced},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadFrameScan(c.c), c.scan) << c.c.own << " " << c.c.topWithPrevious << " "
                                          << c.c.bottomWithPrevious << " " << c.c.ownField;
}

// Fast motion: the frames that tell comb alike in every weave, and say no
// field order; the faint motion of the others, pooled, does.
TEST(ScanReader, AnInterlacedClipWithNoOrderTakesItFromTheFaintMotion) {
  // The faint motion: one weave near the frame's combing and one above it,
  // or, in steps, one at it and one below.
  struct Case {
    FrameCombing faint;
    char order;
  } const cases[] = {{Combing(1000, 1001, 1040, 800), 't'},
                     {Combing(1000, 1040, 1001, 800), 'b'},
                     {Combing(1000, 970, 1000, 800), 't'},
                     {Combing(1000, 1000, 970, 800), 'b'}};
  for (const Case& c : cases) {
    ScanReader reader;
    for (int n = 0; n < 6; ++n) reader.Add(FrameReading{FrameScan::kInterlaced, {}});
    for (int n = 0; n < 12; ++n) reader.Add(FrameReading{FrameScan::kNoEvidence, c.faint});
    const ScanVerdict v = reader.Verdict();
    EXPECT_EQ(v.scan, ScanVerdict::Scan::kInterlaced) << DescribeVerdict(v);
    EXPECT_EQ(v.order, c.order) << c.faint.topWithPrevious << " " << c.faint.bottomWithPrevious;
    EXPECT_TRUE(v.orderPooled);
    EXPECT_FALSE(v.pooled);  // the clip moves: its frames told
  }
  // Frames reading both orders alike are no order to fill in: the faint
  // motion does not break their tie.
  ScanReader tie;
  tie.Add(FrameScan::kTopFirst);
  tie.Add(FrameScan::kBottomFirst);
  for (int n = 0; n < 8; ++n) tie.Add(FrameReading{FrameScan::kInterlaced, {}});
  for (int n = 0; n < 4; ++n) tie.Add(FrameReading{FrameScan::kNoEvidence, cases[0].faint});
  EXPECT_EQ(tie.Verdict().scan, ScanVerdict::Scan::kInterlaced);
  EXPECT_EQ(tie.Verdict().order, 0);
  ScanReader alike;  // faint motion combing alike says nothing either
  for (int n = 0; n < 6; ++n) alike.Add(FrameReading{FrameScan::kInterlaced, {}});
  alike.Add(FrameReading{FrameScan::kNoEvidence, Combing(1000, 1001, 1002, 800)});
  EXPECT_EQ(alike.Verdict().order, 0);
  EXPECT_FALSE(alike.Verdict().orderPooled);
}

// A clip of 160x96 8-bit luma, `frames` long, each sample drawn by
// `sample(moment, x, y)`: frame n shows moment 2n, and its later field, top
// or bottom field first ('t', 'b'), moment 2n + 1.
template <typename Sample>
std::vector<Planes> DrawnClip(char scan, int frames, Sample sample) {
  std::vector<Planes> clip(static_cast<size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    Planes& p = clip[size_t(n)];
    SetFrameShape(160, 96, 8, true, &p);
    p.y.resize(size_t(p.width) * size_t(p.height));
    for (int32_t y = 0; y < p.height; ++y) {
      const bool laterField = (scan == 't' && y % 2 == 1) || (scan == 'b' && y % 2 == 0);
      for (int32_t x = 0; x < p.width; ++x)
        p.y[size_t(y) * size_t(p.width) + size_t(x)] = sample(2 * n + (laterField ? 1 : 0), x, y);
    }
  }
  return clip;
}

constexpr double kPi = 3.14159265358979;

// Luma of a clip whose motion is too slow for any frame to tell alone: level
// waves drifting down half a row a moment, which changes no sample by more
// than 4 between frames. Progressive ('p'), each frame one moment; top or
// bottom field first ('t', 'b'), its fields consecutive moments; held still
// with fresh noise on every frame ('n'), up to 3 levels either way.
std::vector<Planes> SlowClip(char scan, int frames) {
  std::mt19937 rng(11);
  return DrawnClip(scan, frames, [&](int moment, int32_t x, int32_t y) {
    const double at = scan == 'n' ? 0 : moment;
    const double wave =
        40 * std::sin(2 * kPi * (y - 0.5 * at) / 64) + 20 * std::sin(2 * kPi * x / 37);
    const int noise = scan == 'n' ? int(rng() % 7) - 3 : 0;
    return uint16_t(std::lround(128 + wave) + noise);
  });
}

// A clip's reading, each frame against the one before, and in `frames` each
// frame's own: '-' no evidence, 'p', 't', 'b', or 'i' (interlaced, no order).
ScanVerdict ReadClip(const std::vector<Planes>& clip, std::string* frames) {
  ScanReader reader;
  for (size_t n = 1; n < clip.size(); ++n) {
    const FrameReading r = ReadFrame(clip[n], clip[n - 1]);
    *frames += "-ptbi"[int(r.scan)];
    reader.Add(r);
  }
  return reader.Verdict();
}

// A clip's scan as drawn, and how it must read.
struct ScanCase {
  char scan;
  ScanVerdict::Scan expected;
  char order;
};

TEST(ScanReader, ReadsMotionTooFaintForAnyFrameFromTheClipPooled) {
  const ScanCase cases[] = {{'p', ScanVerdict::Scan::kProgressive, 0},
                            {'t', ScanVerdict::Scan::kInterlaced, 't'},
                            {'b', ScanVerdict::Scan::kInterlaced, 'b'},
                            {'n', ScanVerdict::Scan::kStill, 0}};
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.scan));
    std::string frames;
    const ScanVerdict v = ReadClip(SlowClip(c.scan, 12), &frames);
    EXPECT_EQ(frames, std::string(11, '-'));  // no frame tells alone
    EXPECT_EQ(v.scan, c.expected) << DescribeVerdict(v);
    EXPECT_EQ(v.order, c.order) << DescribeVerdict(v);
    EXPECT_EQ(v.pooled, c.scan != 'n');
  }
}

// Luma of a smooth picture (waves of many lengths, the longer the stronger,
// as in a photograph) moving in steps of a quarter of a row down, now and
// then, as a slow pan cropped to whole pixels of a larger picture does.
// Scans as for SlowClip. Interlaced, three steps fall between frames and
// two between a frame's fields, each followed by a frame without one.
std::vector<Planes> SteppedClip(char scan, int frames) {
  struct Wave {
    double rows, columns, phase, level;
  };
  std::vector<Wave> waves;
  std::mt19937 rng(5);
  for (int k = 0; k < 12; ++k) {
    const double length = 6 + 6 * k;
    const double angle = double(rng() % 628) / 100;
    waves.push_back({length / std::cos(angle), length / std::sin(angle), double(rng() % 628) / 100,
                     1.5 * length});
  }
  return DrawnClip(scan, frames, [&](int moment, int32_t x, int32_t y) {
    int steps = 0;
    for (int at : {2, 6, 10, 13, 19}) steps += moment >= at ? 1 : 0;
    const double row = y - 0.25 * steps;
    double level = 128;
    for (const Wave& w : waves)
      level += w.level * std::sin(2 * kPi * (row / w.rows + x / w.columns) + w.phase);
    return uint16_t(std::clamp(std::lround(level), 0L, 255L));
  });
}

// A frame holding a step between its fields reads the order: the cross
// weave pairing its earlier field with the frame before, spanning no step,
// combs less than the frame itself (this picture's fine rows being smooth);
// the frame after it combs least itself, the other cross weave spanning the
// step. A frame after a step between frames reads progressive whatever the
// scan. Read only from the frames after steps, the interlaced clips would
// read progressive, two frames of an order against three.
TEST(ScanReader, ReadsMotionInStepsFromTheWeaveCombingLess) {
  const ScanCase cases[] = {{'p', ScanVerdict::Scan::kProgressive, 0},
                            {'t', ScanVerdict::Scan::kInterlaced, 't'},
                            {'b', ScanVerdict::Scan::kInterlaced, 'b'}};
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.scan));
    std::string frames;
    const ScanVerdict v = ReadClip(SteppedClip(c.scan, 12), &frames);
    EXPECT_EQ(v.scan, c.expected) << frames << ": " << DescribeVerdict(v);
    EXPECT_EQ(v.order, c.order) << frames << ": " << DescribeVerdict(v);
  }
}

// A cut in such a clip (its picture turned negative halfway) tells alone,
// progressive, as any frame unlike the one before it does; it has had its
// say, and the faint motion of the rest, pooled without it, reads the scan.
TEST(ScanReader, ACutStaysOutOfThePooledFaintMotion) {
  std::vector<Planes> clip = SlowClip('t', 12);
  for (size_t n = 6; n < clip.size(); ++n)
    for (uint16_t& y : clip[n].y) y = uint16_t(255 - y);
  std::string frames;
  const ScanVerdict v = ReadClip(clip, &frames);
  EXPECT_EQ(frames, "-----p-----");  // the cut, frame 6, alone tells
  EXPECT_TRUE(v.pooled);
  EXPECT_EQ(v.scan, ScanVerdict::Scan::kInterlaced) << DescribeVerdict(v);
  EXPECT_EQ(v.order, 't') << DescribeVerdict(v);
}

}  // namespace
}  // namespace quorvel::cli
