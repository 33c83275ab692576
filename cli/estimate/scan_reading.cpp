#include "cli/estimate/scan_reading.h"

#include <algorithm>
#include <cstdlib>

#include "cli/estimate/thresholds.h"
#include "cli/language/translate.h"

namespace quorvel::cli {
namespace {

int32_t Comb(int32_t above, int32_t row, int32_t below) {
  return std::abs(above + below - 2 * row);
}

}  // namespace

void FrameCombing::Add(const FrameCombing& c) {
  own += c.own;
  topWithPrevious += c.topWithPrevious;
  bottomWithPrevious += c.bottomWithPrevious;
  ownField += c.ownField;
  moving += c.moving;
  examined += c.examined;
}

namespace {

// One row's sums: over the pixels that change by more than `threshold`
// (moving) and over every pixel that changes (changing).
void MeasureRow(const Planes& current, const Planes& previous, int32_t y, int32_t threshold,
                FrameMotion* m) {
  const int32_t w = current.width;
  const uint16_t* c0 = &current.y[size_t(y) * w];
  const uint16_t* p0 = &previous.y[size_t(y) * w];
  const uint16_t *cUp = c0 - w, *cDown = c0 + w, *pUp = p0 - w, *pDown = p0 + w;
  const uint16_t *cUp2 = c0 - 2 * w, *cDown2 = c0 + 2 * w;
  const bool even = y % 2 == 0;
  int64_t sums[2][5] = {};  // [moving?][own, top, bottom, own field, pixels]
  for (int32_t x = 0; x < w; ++x) {
    const int32_t change = std::abs(int32_t(c0[x]) - int32_t(p0[x]));
    if (change == 0) continue;
    // This row of the current frame against the previous frame's rows
    // around it, and this row of the previous frame against the current's.
    const int32_t currentRow = Comb(pUp[x], c0[x], pDown[x]);
    const int32_t previousRow = Comb(cUp[x], p0[x], cDown[x]);
    const int32_t row[5] = {Comb(cUp[x], c0[x], cDown[x]), even ? currentRow : previousRow,
                            even ? previousRow : currentRow, Comb(cUp2[x], c0[x], cDown2[x]), 1};
    for (int k = 0; k < 5; ++k) sums[0][k] += row[k];
    if (change > threshold)
      for (int k = 0; k < 5; ++k) sums[1][k] += row[k];
  }
  FrameCombing* into[2] = {&m->changing, &m->moving};
  for (int i = 0; i < 2; ++i) {
    into[i]->own += double(sums[i][0]);
    into[i]->topWithPrevious += double(sums[i][1]);
    into[i]->bottomWithPrevious += double(sums[i][2]);
    into[i]->ownField += double(sums[i][3]);
    into[i]->moving += sums[i][4];
    into[i]->examined += w;
  }
}

// The reading of combing sums, the cross weaves telling once one combs more
// than the frame's own combing by `excess` of it, or, where the frame itself
// does not comb, less by as much.
FrameScan ReadCombing(const FrameCombing& c, double excess) {
  if (c.examined == 0 || double(c.moving) < kMinMovingShare * double(c.examined))
    return FrameScan::kNoEvidence;
  const double top = c.topWithPrevious - c.own, bottom = c.bottomWithPrevious - c.own;
  const bool ownCombs = c.own > kOwnFieldCombing * c.ownField;
  if (std::max(top, bottom) > excess * c.own ||
      (!ownCombs && std::min(top, bottom) < -excess * c.own)) {
    // The cross weave combing the less is the field order; two alike,
    // progressive.
    if (std::abs(top - bottom) > kFieldOrderSpread * (std::abs(top) + std::abs(bottom)))
      return top < bottom ? FrameScan::kTopFirst : FrameScan::kBottomFirst;
    return FrameScan::kProgressive;
  }
  // No cross weave tells: the fields are far apart, or nothing moves much.
  if (ownCombs) return FrameScan::kInterlaced;
  return FrameScan::kNoEvidence;
}

}  // namespace

FrameMotion MeasureCombing(const Planes& current, const Planes& previous) {
  FrameMotion m;
  const int32_t w = current.width, h = current.height;
  if (previous.width != w || previous.height != h || h < 5) return m;
  const int32_t threshold = kMotionThreshold << std::max(current.bitDepth - 8, 0);
  // Every other pair of rows (both fields alike), which halves the cost and
  // keeps the evidence.
  for (int32_t y = 2; y < h - 2; ++y)
    if ((y / 2) % 2 == 0) MeasureRow(current, previous, y, threshold, &m);
  return m;
}

FrameScan ReadFrameScan(const FrameCombing& c) { return ReadCombing(c, kCrossWeaveExcess); }

FrameReading ReadFrame(const Planes& current, const Planes& previous) {
  const FrameMotion m = MeasureCombing(current, previous);
  return {ReadFrameScan(m.moving), m.changing};
}

double ScanVerdict::InterlacedShare() const {
  const int64_t n = WithEvidence();
  return n == 0 ? 0.0 : double(topFirst + bottomFirst + interlaced) / double(n);
}

void ScanReader::Add(FrameScan s) {
  ++counts_.examined;
  switch (s) {
    case FrameScan::kProgressive: ++counts_.progressive; break;
    case FrameScan::kTopFirst: ++counts_.topFirst; break;
    case FrameScan::kBottomFirst: ++counts_.bottomFirst; break;
    case FrameScan::kInterlaced: ++counts_.interlaced; break;
    case FrameScan::kNoEvidence: break;
  }
}

void ScanReader::Add(const FrameReading& r) {
  Add(r.scan);
  if (r.scan == FrameScan::kNoEvidence) pooled_.Add(r.changing);
}

namespace {

// A reading's field order: 't', 'b', or 0 where it gives none.
char FieldOrder(FrameScan s) {
  return s == FrameScan::kTopFirst ? 't' : s == FrameScan::kBottomFirst ? 'b' : 0;
}

// Too few frames tell alone: the clip's faint motion, pooled, may.
ScanVerdict ReadPooled(const FrameCombing& pooled, ScanVerdict v) {
  const FrameScan scan = ReadCombing(pooled, kPooledCrossWeaveExcess);
  if (scan == FrameScan::kNoEvidence) return v;
  v.pooled = true;
  v.scan = scan == FrameScan::kProgressive ? ScanVerdict::Scan::kProgressive
                                           : ScanVerdict::Scan::kInterlaced;
  v.order = FieldOrder(scan);
  return v;
}

}  // namespace

ScanVerdict ScanReader::Verdict() const {
  ScanVerdict v = counts_;
  // A clip says which it is when enough of its frames show motion that tells.
  const int64_t evidence = v.WithEvidence();
  if (evidence < kMinTellingFrames || kTellingOneIn * evidence < v.examined) {
    v.scan = ScanVerdict::Scan::kStill;
    return ReadPooled(pooled_, v);
  }
  v.scan = ScanVerdict::Scan::kProgressive;
  if (v.InterlacedShare() < kInterlacedShare) return v;
  const int64_t agreeing = std::max(v.topFirst, v.bottomFirst);
  const int64_t against = std::min(v.topFirst, v.bottomFirst);
  if (against > 0 && double(against) >= kMixedFieldOrder * double(agreeing + v.interlaced)) {
    v.mixedOrder = true;
    return v;
  }
  v.scan = ScanVerdict::Scan::kInterlaced;
  if (agreeing > against) {
    v.order = v.topFirst > v.bottomFirst ? 't' : 'b';
  } else if (agreeing == 0) {
    // No telling frame reads an order (every weave combing alike, fields
    // far apart): the faint motion of the others may still say which field
    // came first.
    v.order = FieldOrder(ReadCombing(pooled_, kPooledCrossWeaveExcess));
    v.orderPooled = v.order != 0;
  }
  return v;
}

std::string DescribeVerdict(const ScanVerdict& v) {
  switch (v.scan) {
    case ScanVerdict::Scan::kProgressive:
      return v.mixedOrder ? TrNoop("progressive (its frames read both field orders)")
                          : TrNoop("progressive");
    case ScanVerdict::Scan::kInterlaced:
      return v.order == 't'   ? TrNoop("interlaced, top field first")
             : v.order == 'b' ? TrNoop("interlaced, bottom field first")
                              : TrNoop("interlaced, field order unclear");
    case ScanVerdict::Scan::kStill: break;
  }
  return TrNoop("still (both readings fit)");
}

}  // namespace quorvel::cli
