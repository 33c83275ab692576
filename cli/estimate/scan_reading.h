// Reading a stream's scan from its pictures rather than its I tag: whether its
// frames were taken whole (progressive) or as two fields at different moments
// (interlaced), and which field came first, from the luma of each frame and
// the one before it.
//
// Three weaves of two fields are compared over the pixels that move between
// the two frames, each by how much its rows disagree with the rows of the
// other field around them (|above + below - 2 * row|): the frame as it is,
// its top field (the even rows) with the previous frame's bottom field, and
// its bottom field with the previous frame's top field. Each weave combs in
// proportion to the time between its two fields. Progressive, the frame
// combs least and the two cross weaves, a frame apart either way, alike;
// top field first, this frame's top field and the previous bottom field are
// half a frame apart, as the frame's own fields are, while the other cross
// weave spans a frame and a half; bottom field first, the reverse. So the
// two cross weaves' excess over the frame's own combing tells them apart:
// both clearly above it (progressive), one near it and one above
// (interlaced, that one's order). Motion in steps (a slow pan cropped to
// whole pixels) combs only the weaves spanning a step, and a smooth
// picture's fine rows may comb less with another moment's rows than with
// their own: so a frame that does not comb itself reads the same from the
// cross weaves clearly below its own combing: both alike (progressive), or
// one combing clearly less (that one's order). Where motion is so large that every weave
// combs alike, a frame whose rows agree better with their own field's
// neighbours two rows away than with the other field's next to them reads
// as interlaced, and the faint motion of the frames that do not tell, as
// below, may give its field order. A frame with (next to) no motion gives
// no evidence.
//
// Motion too slow or too small for any frame to tell alone (colours drifting
// a level a frame, a hand-held camera barely moving) still combs the weaves
// as the scan says. Every pixel that changes at all is measured too, and
// where too few frames tell, those sums of the frames that do not tell,
// pooled over the clip, are read as one frame: noise combs every weave
// alike, so what the pooled weaves differ by is the motion's. A frame that
// tells alone (a cut in a still shot) has had its say and stays out of the
// pool, which it would outweigh.
#pragma once

#include <cstdint>
#include <string>

#include "cli/stream/y4m.h"

namespace quorvel::cli {

struct FrameCombing {
  double own = 0;                 // the frame as it is
  double topWithPrevious = 0;     // its top field, the previous frame's bottom field
  double bottomWithPrevious = 0;  // its bottom field, the previous frame's top field
  double ownField = 0;            // rows against their own field's neighbours, two rows away
  int64_t moving = 0;             // pixels that count
  int64_t examined = 0;           // pixels looked at
  void Add(const FrameCombing& c);
};

// A frame's combing against the frame before, in one pass: over the pixels
// that move (change by more than the motion threshold), and over every pixel
// that changes at all, for pooling.
struct FrameMotion {
  FrameCombing moving, changing;
};

// Sums over the pixels of `current` (luma, w x h) against `previous`.
FrameMotion MeasureCombing(const Planes& current, const Planes& previous);

enum class FrameScan { kNoEvidence, kProgressive, kTopFirst, kBottomFirst, kInterlaced };

FrameScan ReadFrameScan(const FrameCombing& c);

// What the clip's reading keeps of a frame: its own reading, and its faint
// motion to pool.
struct FrameReading {
  FrameScan scan = FrameScan::kNoEvidence;
  FrameCombing changing;
};

FrameReading ReadFrame(const Planes& current, const Planes& previous);

// The reading of a whole clip from its frames' readings.
struct ScanVerdict {
  enum class Scan { kStill, kProgressive, kInterlaced } scan = Scan::kStill;
  char order = 0;  // interlaced: 't' or 'b', 0 when the frames do not say
  // Progressive, though most frames read as interlaced: they read both field
  // orders, which real interlacing, one order or none on nearly every frame,
  // does not (kMixedFieldOrder).
  bool mixedOrder = false;
  // Read from the faint motion of every frame pooled, as no frame told alone.
  bool pooled = false;
  // Interlaced, no telling frame reading an order: the order read from the
  // faint motion of the others pooled.
  bool orderPooled = false;
  int64_t examined = 0, progressive = 0, topFirst = 0, bottomFirst = 0, interlaced = 0;
  int64_t WithEvidence() const { return progressive + topFirst + bottomFirst + interlaced; }
  // Share of the frames with evidence that read as interlaced.
  double InterlacedShare() const;
};

class ScanReader {
 public:
  void Add(FrameScan s);
  void Add(const FrameReading& r);
  ScanVerdict Verdict() const;

 private:
  ScanVerdict counts_;
  FrameCombing pooled_;  // the faint motion of the frames that do not tell alone
};

// "interlaced, top field first", "progressive", "still (both readings fit)",
// "progressive (its frames read both field orders)".
// In English, for pictures and JSON; Translate() gives the user's words.
std::string DescribeVerdict(const ScanVerdict& v);

}  // namespace quorvel::cli
