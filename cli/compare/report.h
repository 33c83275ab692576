// What `quorvel compare` prints: the table of settings best first with a
// one-line recommendation, or the same as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/estimate/scan_reading.h"
#include "cli/scoring/setting_scores.h"

namespace quorvel::cli {

struct CompareSummary {
  std::string source;  // "built-in clip" or the file named
  int32_t width = 0, height = 0;
  int bitDepth = 8;
  int64_t frames = 0;
  bool interlaced = false;  // the spread of the rows (when not Still())

  // Without the original: figures estimated with the luma standing in for
  // the chroma, on `scored` frames sampled across the clip.
  bool estimated = false;
  int64_t scored = 0;
  std::string siting;   // the C tag the chroma siting was taken from ("420jpeg"; "" none)
  ScanVerdict reading;  // the scan read from the pictures
  char scanOption = 0;  // 'p' or 'i' when --progressive / --interlaced overrode the reading
  char tag = '?';       // the stream's I tag
  bool truth = false;   // 4:4:4 with --blind: each row's true gain beside the estimate
  // Ranked by both stand-ins, luma and chroma, or by the luma alone, as the
  // chroma stand-in found the luma's choice this much worse than its own (dB).
  bool rankedByBoth = false;
  double chromaDisagreement = 0;
  // A still clip's chroma, read as made from whole frames or field by field:
  // how its alternating lines follow the luma's made each way (correlations).
  struct Subsampling {
    bool read = false;
    double wholeFrames = 0, byFields = 0;
    char tag = '?';  // the stream's I tag, which decides where the two are too close to tell
    // Correlations closer than this tell nothing: a frozen interlaced frame
    // reads 0.1 to 0.5 apart; a progressive one, whose fields hardly differ,
    // read up to 0.035 toward fields when made whole and 0.06 or more when
    // made by fields, on the clips measured.
    static constexpr double kMargin = 0.05;
    bool Clear() const {
      return byFields > wholeFrames + kMargin || wholeFrames > byFields + kMargin;
    }
    bool MadeByFields() const {
      return Clear() ? byFields > wholeFrames : tag == 't' || tag == 'b';
    }
  } subsampling;
  // Both spreads scored, as nothing moves enough to tell the scan.
  bool Still() const {
    return estimated && scanOption == 0 && reading.scan == ScanVerdict::Scan::kStill;
  }
};

// `scores` best first, as SettingComparison::Scores gives them.
std::string Recommendation(const CompareSummary& summary, const std::vector<SettingScore>& scores);
std::string FormatTable(const CompareSummary& summary, const std::vector<SettingScore>& scores);
// PSNRs and gains that are infinite (identical planes) are null.
std::string FormatJson(const CompareSummary& summary, const std::vector<SettingScore>& scores);

// "23.81" / "exact" for the table and the picture.
std::string FormatPsnr(double psnr);
// "-v 3 -H --interlaced": the setting's QuorvelOptions as typed.
std::string JoinOptions(const Setting& s);
// "+0.89" / "-0.40" / "+inf".
std::string FormatGain(double gain);

}  // namespace quorvel::cli
