// Every setting of the plug-in on the same material, scored: each frame's
// chroma is subsampled to 4:2:0, spread over the host buffer as a host does,
// rebuilt by the plug-in through its export under each setting, read back and
// compared with the 4:4:4 source.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/scoring/psnr.h"
#include "cli/stream/y4m.h"
#include "host/plugin_host.h"
#include "plugin/records.h"

namespace quorvel::cli {

// One way to run the plug-in over a stream: the three controls, and how the
// stream is spread over the host buffer. In a host the spread follows the
// material and the check box only picks the rule, so a setting's rule may
// differ from its spread; `quorvel` does the same with --rule.
struct Setting {
  int32_t vertical = 0;  // 0 .. 3; 0 ignores the rule
  bool horizontal = false;
  bool progressive = false;       // the rule (check box); for vertical 0, the spread's own
  bool interlacedSpread = false;  // spread field by field, or as whole frames
  host::Controls Controls() const;
  bool IsRepetition() const { return vertical == 0 && !horizontal; }
};

// For one spread: plain repetition first, then vertical 0 with the horizontal
// pass, then vertical 1 .. 3 with the horizontal pass off and on, each under
// the interlaced and the progressive rule: 14 settings (vertical 0 is the
// same under either rule, so it appears once for each horizontal choice).
std::vector<Setting> AllSettings(bool interlacedSpread);

// "vertical 3, horizontal on, interlaced rule"; vertical 0 names no rule.
std::string SettingName(const Setting& s);

// The `quorvel` arguments that run exactly this setting on a 4:2:0 stream,
// whatever its I tag says: "-v", "3", "-H", "--interlaced", and "--rule",
// "progressive" when the rule is not the spread's own.
std::vector<std::string> QuorvelOptions(const Setting& s);

struct SettingScore {
  Setting setting;
  double cbPsnr = 0, crPsnr = 0;
  double chromaPsnr = 0;  // of the MSE of Cb and Cr together
  double gain = 0;        // chromaPsnr minus that of plain repetition, in dB
  double chromaMse = 0;
  // Where the figures above are estimates: the true ones, when known, and
  // the gains each of the two stand-ins gives on its own.
  double trueChromaPsnr = 0, trueGain = 0;
  double lumaGain = 0, chromaGain = 0;
  double chromaStandInMse = 0;  // the chroma stand-in's chromaMse
};

// One frame's squared Cb and Cr errors under each setting, in the order of
// the settings scored.
struct FrameErrors {
  std::vector<uint64_t> cb, cr;
  uint64_t samples = 0;  // per plane
  // The same within a region the caller marked, when it marked one.
  std::vector<uint64_t> regionCb, regionCr;
};

// Errors pooled over frames, per setting.
class ErrorTable {
 public:
  void Add(const FrameErrors& e);
  int64_t Frames() const { return frames_; }
  // Every setting (as `settings`, the list the errors were measured in), best
  // first: lowest chroma MSE, ties in the order given; gains over the first
  // setting, plain repetition. Empty before the first frame.
  std::vector<SettingScore> Scores(const std::vector<Setting>& settings, int bitDepth) const;
  // The same from the mean of two tables' mean squared errors, each table
  // weighing alike whatever its frames' sizes. Empty unless both have frames.
  static std::vector<SettingScore> MeanScores(const ErrorTable& a, const ErrorTable& b,
                                              const std::vector<Setting>& settings, int bitDepth);
  // The same from several tables, each setting's Cb and Cr mean squared
  // errors the product of each table's raised to the table's weight (per
  // plane, a weighed sum of their PSNRs); the weights sum to one, and may be
  // negative. An exact
  // rebuild counts as an error of kLeastMse. Empty unless every table has
  // frames.
  static std::vector<SettingScore> WeighedScores(
      const std::vector<std::pair<const ErrorTable*, double>>& tables,
      const std::vector<Setting>& settings, int bitDepth);
  static constexpr double kLeastMse = 1e-6;

 private:
  std::vector<ErrorTotal> cb_, cr_;
  int64_t frames_ = 0;
};

// Scores in two lists (one per spread) together, best first.
std::vector<SettingScore> MergeScores(std::vector<SettingScore> a,
                                      const std::vector<SettingScore>& b);

class SettingComparison {
 public:
  SettingComparison(const host::PluginHost& plugin, bool interlacedSpread);
  const std::vector<Setting>& Settings() const { return settings_; }

  // Rebuilds a 4:2:0 frame under every setting and measures its Cb and Cr
  // against `target`'s (full size). Frames may differ in size. With `region`
  // (a flag per sample of the frame), the errors where it is set as well.
  FrameErrors Measure(const Planes& target, const Planes& in420,
                      const std::vector<uint8_t>* region = nullptr);

  // Subsamples one 4:4:4 frame (MPEG-2 siting, by the spread's scan), scores
  // it against itself and pools the errors.
  void AddFrame(const Planes& source444);
  int64_t Frames() const { return table_.Frames(); }
  // The 4:2:0 frame that the last AddFrame made.
  const Planes& Last420() const { return frame420_; }
  // Every setting over the frames added, best first.
  std::vector<SettingScore> Scores(int bitDepth) const {
    return table_.Scores(settings_, bitDepth);
  }

  // One setting's 4:4:4 result for a 4:2:0 frame, as Measure makes it.
  void Rebuild(const Planes& in420, const Setting& setting, Planes* out444);

 private:
  void Spread(const Planes& in420);
  void FindRuns(int32_t w, int32_t h, const std::vector<uint8_t>* region);
  void RunOnSpread(const Setting& setting, int32_t w, int32_t h, int bitDepth, Planes* out444);
  // The squared Cb and Cr errors of the rebuilt frame in work_ against
  // `target`'s (Cb's alone with `cbOnly`); within the runs of regionRuns_
  // as well, where there are any.
  void ChromaErrors(const Planes& target, bool cbOnly, uint64_t* cb, uint64_t* cr,
                    uint64_t* regionCb, uint64_t* regionCr);

  const host::PluginHost& plugin_;
  bool interlaced_;
  std::vector<Setting> settings_;
  ErrorTable table_;
  Planes frame420_;
  std::vector<YccPixel> spread_, work_;
  std::vector<uint16_t> rowY_, rowCb_, rowCr_;
  // The region Measure was given, as runs of flagged samples: per row, its
  // runs' starts and lengths within the row, rowRuns_[row] .. [row + 1].
  std::vector<size_t> rowRuns_;
  std::vector<std::pair<int32_t, int32_t>> regionRuns_;
};

}  // namespace quorvel::cli
