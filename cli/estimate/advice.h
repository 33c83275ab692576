// What `quorvel compare` finds, exact against the original or estimated from
// a 4:2:0 stream alone: one kind of result for the report and the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/estimate/scan_reading.h"
#include "cli/estimate/thresholds.h"
#include "cli/scoring/setting_scores.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

struct CompareSummary {
  std::string source;  // "built-in clip" or the file named
  int32_t width = 0, height = 0;
  int bitDepth = 8;
  int64_t frames = 0;
  // The stream's last frame, cut short by its end, was left out: why ("" none).
  std::string lastIncomplete;
  // The original (--original) went on after the stream's last frame.
  bool originalLonger = false;
  bool interlaced = false;  // the spread of the rows (when not Still())

  // Without the original: figures estimated with the luma standing in for
  // the chroma, on `scored` frames sampled across the clip.
  bool estimated = false;
  int64_t scored = 0;
  std::string siting;  // the C tag the chroma siting was taken from ("420jpeg"; "" none)
  // Whether the siting puts chroma on the even columns, where the
  // horizontal pass takes it to sit; where not, how much better (dB) a plain
  // upsample that knows the siting does than the best setting, estimated on
  // the luma.
  bool horizontalPassFits = true;
  double plainUpsampleGain = 0;
  ScanVerdict reading;  // the scan read from the pictures
  char scanOption = 0;  // 'p' or 'i' when --progressive / --interlaced overrode the reading
  char tag = '?';       // the stream's I tag
  // The 4:4:4 known (--blind, --original): each row's true gain beside the
  // estimate.
  bool truth = false;
  // Ranked by both stand-ins, luma and chroma, or by the luma alone, as the
  // chroma stand-in found the luma's choice this much worse than its own (dB).
  bool rankedByBoth = false;
  double chromaDisagreement = 0;
  // The chroma made field by field: the luma and the chroma one octave down,
  // corrected for scale, ranked together (kFieldMadeChromaWeight), and
  // chromaDisagreement is that estimate's choice against the chroma's own.
  bool scaleCorrected = false;
  // An interlaced clip whose chroma was made from whole frames: the luma's
  // best setting picked the spread, whose rows come first, each spread's
  // rows best first (chromaDisagreement within the chosen spread).
  bool spreadPickedByLuma = false;
  // The chroma's share of fine detail against the luma stand-in's
  // (ChromaFineDetail), and whether it was read as softer than the stand-in
  // (RankingRules::chromaSofterThanStandIn).
  double chromaFineDetail = 1;
  bool chromaSofterThanStandIn = false;
  // False where that soft chroma, of moving interlaced video made by fields,
  // keeps vertical 3 first from repetition's witness
  // (RankingRules::repetitionWitnessed).
  bool repetitionWitnessed = true;
  // A still or interlaced clip's chroma, read as made from whole frames or
  // field by field: how its alternating lines follow the luma's made each
  // way (correlations).
  struct Subsampling {
    bool read = false;
    double wholeFrames = 0, byFields = 0;
    char tag = '?';  // the stream's I tag, which decides where the two are too close on a
                     // still clip or one read from its faint motion pooled
    // Read interlaced from frames that tell: too close to tell is taken as
    // whole frames, the reading that costs least where it is wrong.
    bool interlacedScan = false;
    // What the reading rests on: the chroma, where the correlations lie
    // further apart than kSubsamplingMargin; else, on a clip read interlaced
    // from frames that tell, whole frames, the least costly if wrong; else
    // the I tag, It or Ib by fields; else, with no such tag, whole frames.
    enum class Basis { kChroma, kLeastCost, kTag, kUntagged };
    Basis Why() const {
      if (byFields > wholeFrames + kSubsamplingMargin ||
          wholeFrames > byFields + kSubsamplingMargin)
        return Basis::kChroma;
      if (interlacedScan) return Basis::kLeastCost;
      return IsInterlacedTag(tag) ? Basis::kTag : Basis::kUntagged;
    }
    bool Clear() const { return Why() == Basis::kChroma; }
    bool MadeByFields() const {
      const Basis basis = Why();
      return basis == Basis::kChroma ? byFields > wholeFrames : basis == Basis::kTag;
    }
  } subsampling;
  // A file read through ffmpeg: what its stream says of itself (ffprobe);
  // codec empty for any other source. The pictures decide the scan; the
  // siting, which pictures cannot tell, is taken from here.
  struct Metadata {
    std::string codec, fieldOrder, chromaLocation, colorSpace, colorRange, pixelFormat;
    char scan = '?';  // from the field order: 'p', 't', 'b'; '?' when it gives none
  } metadata;
  // A still clip most of whose scored frames hold two moments, their fields
  // lying sideways of each other (FieldDisplacement).
  bool fieldsApart = false;
  // Both spreads scored, as nothing moves enough to tell the scan.
  bool Still() const {
    return estimated && scanOption == 0 && reading.scan == ScanVerdict::Scan::kStill;
  }
  // Whether the chroma stand-in ranked as well as the luma's.
  bool EstimatedFromBoth() const { return rankedByBoth || scaleCorrected; }
};

// The summary, and every setting scored, best first.
struct Advice {
  CompareSummary summary;
  std::vector<SettingScore> scores;
};

}  // namespace quorvel::cli
