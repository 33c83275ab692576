#include "cli/estimate/blind_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "cli/common/exit_codes.h"
#include "cli/common/messages.h"
#include "cli/common/progress.h"
#include "cli/common/system.h"
#include "cli/compare/picture.h"
#include "cli/compare/report.h"
#include "cli/estimate/chroma_stand_in.h"
#include "cli/estimate/frame_sample.h"
#include "cli/estimate/luma_stand_in.h"
#include "cli/estimate/scan_reading.h"
#include "cli/estimate/subsampling_reading.h"
#include "cli/scoring/setting_scores.h"
#include "cli/scoring/subsample.h"
#include "cli/stream/output_file.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kCommand = "quorvel compare";

// How much worse (dB) the chroma stand-in may find the luma's choice than
// its own before both stand-ins rank the settings. Set from the agreement
// clips (scripts/measure/compare-agreement.sh, with photographs panned into clips,
// and with SOFT=1): where ranking by both would be wrong the chroma
// disagrees by up to 0.66 dB (frozen frames of mandelbrot made by fields by
// compare's own subsampler, whose aliased detail, or with soft chroma whose
// lack of it, the chroma one octave down misreads); where only both rank
// right, by 0.74 dB (a frozen frame of a photograph, made the same way),
// and far more where colour edges lie on flat luma, which only the chroma
// sees.
constexpr double kChromaDisagreement = 0.7;

// Below this (dB) the luma's estimates of two settings are a tie, which the
// chroma stand-in breaks: on frozen frames of photographs made by fields by
// compare's own subsampler, vertical 3 with the horizontal pass under the
// two rules comes out 0.01 to 0.07 dB apart on the luma, the wrong way
// round, and the chroma orders them right.
constexpr double kLumaTie = 0.1;

// Frames whose scan is read, at most (twice this on long clips, spread evenly).
constexpr int64_t kScanFrames = 1000;

// One scored frame: each stand-in's errors (the luma's, the chroma's one
// octave down) per way it is made (0 whole frames, 1 field by field) and
// spread (the same), at [2 * made + spread]; per spread the chroma's own,
// when the original is known; and how its chroma looks made, for a still clip.
struct ScoredFrame {
  FrameErrors luma[4], chroma[4], truth[2];
  SubsamplingEvidence subsampling;
};

class BlindRun {
 public:
  BlindRun(const CompareOptions& options, FrameSource* frames, const std::string& name,
           const host::PluginHost& plugin, bool madeInterlaced, FrameSource* original)
      : options_(options), frames_(frames), original_(original), plugin_(plugin),
        madeInterlaced_(madeInterlaced), source444_(frames->Format().chroma444),
        siting_(source444_ ? Mpeg2Siting() : SitingForColorTag(frames->Format().colorTag)),
        scored_(options.sample), scanFrames_(kScanFrames) {
    summary_.source = name;
    summary_.estimated = true;
    summary_.truth = source444_ || original != nullptr;
    summary_.siting = source444_ ? "420mpeg2" : frames->Format().colorTag;
    summary_.tag = frames->Format().interlace;
    summary_.scanOption = source444_ ? 0 : options.scan;
    const Y4mFormat& f = frames->Format();
    summary_.width = f.width;
    summary_.height = f.height;
    summary_.bitDepth = f.bitDepth;
    for (bool interlaced : {false, true})
      comparisons_.push_back(std::make_unique<SettingComparison>(plugin, interlaced));
    scored_.SetLength(frames->KnownFrames());
    scanFrames_.SetLength(frames->KnownFrames());
  }

  int Run() {
    std::string error;
    if (!ReadStream(&error)) return Fail(kCommand, error);
    Decide();
    const std::vector<SettingScore> scores = Scores();
    const std::string report =
        options_.json ? FormatJson(summary_, scores) : FormatTable(summary_, scores);
    WriteText(stdout, report);
    if (std::fflush(stdout) != 0) return Fail(kCommand, WriteErrorMessage(errno));
    progress_.Finish(summary_.frames);
    if (!options_.png.empty() && !WritePicture(scores, &error)) return Fail(kCommand, error);
    return kExitOk;
  }

 private:
  // The spreads scored while reading: the one the option names, else both
  // (the reading is known only at the end).
  bool ScoresSpread(int spread) const {
    return summary_.scanOption == 0 || (summary_.scanOption == 'i') == (spread == 1);
  }

  // One pass over the stream: every frame's scan read against the one before
  // (as many as kScanFrames allows), sampled frames scored, the picture's
  // frame kept.
  bool ReadStream(std::string* error) {
    Planes frame, previous, made420;
    for (int64_t n = 0;; ++n) {
      const Y4mReader::Result r = frames_->Next(&frame, error);
      if (r == Y4mReader::Result::kEnd) break;
      if (r == Y4mReader::Result::kError) {
        progress_.Clear();
        *error = summary_.source + ": " + *error;
        return false;
      }
      const Planes* in420 = &frame;
      const Planes* truth = nullptr;
      if (source444_) {
        SubsampleTo420(frame, madeInterlaced_, &made420);
        in420 = &made420;
        truth = &frame;
      } else if (original_ != nullptr) {
        if (!ReadOriginal(frame, n, error)) return false;
        truth = &originalFrame_;
      }
      if (n > 0 && scanFrames_.Takes(n))
        scanFrames_.Keep(n, ReadFrameScan(MeasureCombing(frame, previous)));
      if (scored_.Takes(n)) scored_.Keep(n, Score(truth, *in420));
      if (n == options_.frame && !options_.png.empty()) {
        picture420_ = *in420;
        if (truth != nullptr) pictureSource_ = *truth;
        pictureSeen_ = true;
      }
      std::swap(frame, previous);
      summary_.frames = n + 1;
      progress_.Update(summary_.frames);
    }
    progress_.Clear();
    if (summary_.frames == 0) {
      *error = summary_.source + ": no frames to compare";
      return false;
    }
    if (!options_.png.empty() && !pictureSeen_) {
      *error = "no picture: frame " + std::to_string(options_.frame) + " is beyond the last (" +
               std::to_string(summary_.frames) + " frames)";
      return false;
    }
    return true;
  }

  // The original's frame `n`, which must match the stream's.
  bool ReadOriginal(const Planes& frame, int64_t n, std::string* error) {
    const Y4mReader::Result r = original_->Next(&originalFrame_, error);
    const std::string at = "frame " + std::to_string(n + 1) + " of the original";
    if (r == Y4mReader::Result::kError) {
      *error = options_.original + ": " + *error;
    } else if (r == Y4mReader::Result::kEnd) {
      *error = options_.original + ": the original ends before the stream (" + at + " is missing)";
    } else if (originalFrame_.width != frame.width || originalFrame_.height != frame.height ||
               originalFrame_.bitDepth != frame.bitDepth) {
      *error = options_.original + ": " + at + " is not the stream's size and depth";
    } else {
      return true;
    }
    progress_.Clear();
    return false;
  }

  // The stand-ins made as the reading will say the chroma was (known only
  // at the end: each way), spread that way; and, with no option naming the
  // scan, spread the other way too, for a still clip.
  ScoredFrame Score(const Planes* truth, const Planes& in420) {
    ScoredFrame scored;
    for (int made : {0, 1}) {
      if (!ScoresSpread(made)) continue;
      MakeLumaStandIn(in420, siting_, made == 1, &target_, &standIn_);
      lumaMade_[made] = standIn_.cb;  // kept for a still clip's evidence
      for (int spread : {0, 1})
        if (spread == made || summary_.scanOption == 0)
          scored.luma[2 * made + spread] = comparisons_[spread]->Measure(target_, standIn_);
      MakeChromaStandIn(in420, siting_, made == 1, &target_, &standIn_);
      for (int spread : {0, 1})
        if (spread == made || summary_.scanOption == 0)
          scored.chroma[2 * made + spread] = comparisons_[spread]->Measure(target_, standIn_);
    }
    for (int spread : {0, 1})
      if (truth != nullptr && ScoresSpread(spread))
        scored.truth[spread] = comparisons_[spread]->Measure(*truth, in420);
    if (summary_.scanOption == 0)
      scored.subsampling = MeasureSubsampling(in420, lumaMade_[0], lumaMade_[1]);
    return scored;
  }

  // The reading of the whole clip, and the spread the rows take.
  void Decide() {
    ScanReader reader;
    for (const auto& kept : scanFrames_.Kept()) reader.Add(kept.second);
    summary_.reading = reader.Verdict();
    summary_.scored = int64_t(scored_.Kept().size());
    summary_.interlaced = summary_.scanOption != 0
                              ? summary_.scanOption == 'i'
                              : summary_.reading.scan == ScanVerdict::Scan::kInterlaced;
    if (summary_.Still()) {
      SubsamplingEvidence evidence;
      for (const auto& kept : scored_.Kept()) evidence.Add(kept.second.subsampling);
      summary_.subsampling.read = true;
      summary_.subsampling.tag = summary_.tag;
      summary_.subsampling.wholeFrames = evidence.Correlation(0);
      summary_.subsampling.byFields = evidence.Correlation(1);
    }
  }

  // Every setting of the spreads the reading leaves, best first: ranked by
  // the luma stand-in, unless the chroma stand-in finds the luma's choice
  // more than kChromaDisagreement worse than its own, a sign of colour edges
  // the luma lacks; then by the mean of the two stand-ins' errors.
  std::vector<SettingScore> Scores() {
    std::vector<SettingScore> byLuma, byBoth;
    for (int spread : {0, 1}) {
      if (!ScoresSpread(spread) || (!summary_.Still() && (spread == 1) != summary_.interlaced))
        continue;
      ErrorTable luma, chroma, truth;
      const int made = summary_.Still() ? (summary_.subsampling.MadeByFields() ? 1 : 0) : spread;
      for (const auto& kept : scored_.Kept()) {
        luma.Add(kept.second.luma[2 * made + spread]);
        chroma.Add(kept.second.chroma[2 * made + spread]);
        if (summary_.truth) truth.Add(kept.second.truth[spread]);
      }
      const std::vector<Setting>& settings = comparisons_[spread]->Settings();
      const int bits = summary_.bitDepth;
      const std::vector<SettingScore> lumaScores = luma.Scores(settings, bits);
      const std::vector<SettingScore> chromaScores = chroma.Scores(settings, bits);
      std::vector<SettingScore> both = ErrorTable::MeanScores(luma, chroma, settings, bits);
      std::vector<SettingScore> lumaOnly = lumaScores;
      const std::vector<SettingScore> truthScores =
          summary_.truth ? truth.Scores(settings, bits) : std::vector<SettingScore>();
      for (std::vector<SettingScore>* scores : {&both, &lumaOnly}) {
        AddWitnesses(lumaScores, chromaScores, scores);
        if (summary_.truth) AddTruth(truthScores, scores);
      }
      byLuma = MergeScores(byLuma, lumaOnly);
      byBoth = MergeScores(byBoth, both);
    }
    summary_.chromaDisagreement = ChromaDisagreement(byLuma);
    summary_.rankedByBoth = summary_.chromaDisagreement > kChromaDisagreement;
    if (summary_.rankedByBoth) return byBoth;
    LeaveTiesToTheChroma(&byLuma);
    return byLuma;
  }

  // The settings the luma finds within kLumaTie of its best, which it cannot
  // tell apart, put in the chroma stand-in's order.
  static void LeaveTiesToTheChroma(std::vector<SettingScore>* byLuma) {
    if (byLuma->empty()) return;
    const double best = byLuma->front().chromaMse;
    auto tied = byLuma->begin();
    while (tied != byLuma->end() && tied->chromaMse <= best * std::pow(10.0, kLumaTie / 10)) ++tied;
    std::stable_sort(byLuma->begin(), tied, [](const SettingScore& a, const SettingScore& b) {
      return a.chromaStandInMse < b.chromaStandInMse;
    });
  }

  // How much worse (dB) the chroma stand-in finds the luma's choice, the
  // first of `byLuma`, than its own best.
  static double ChromaDisagreement(const std::vector<SettingScore>& byLuma) {
    if (byLuma.empty()) return 0;
    double best = byLuma.front().chromaStandInMse;
    for (const SettingScore& s : byLuma) best = std::min(best, s.chromaStandInMse);
    const double lumaChoice = byLuma.front().chromaStandInMse;
    if (lumaChoice <= best) return 0;
    return best <= 0 ? INFINITY : 10 * std::log10(lumaChoice / best);
  }

  static void AddWitnesses(const std::vector<SettingScore>& luma,
                           const std::vector<SettingScore>& chroma,
                           std::vector<SettingScore>* scores) {
    for (SettingScore& s : *scores) {
      for (const SettingScore& l : luma)
        if (SettingName(l.setting) == SettingName(s.setting)) s.lumaGain = l.gain;
      for (const SettingScore& c : chroma)
        if (SettingName(c.setting) == SettingName(s.setting)) {
          s.chromaGain = c.gain;
          s.chromaStandInMse = c.chromaMse;
        }
    }
  }

  static void AddTruth(const std::vector<SettingScore>& truth, std::vector<SettingScore>* scores) {
    for (SettingScore& s : *scores)
      for (const SettingScore& t : truth)
        if (SettingName(t.setting) == SettingName(s.setting)) {
          s.trueChromaPsnr = t.chromaPsnr;
          s.trueGain = t.gain;
        }
  }

  // The stream's chroma under plain repetition beside the recommended
  // setting, on the crop where they differ most.
  bool WritePicture(const std::vector<SettingScore>& scores, std::string* error) {
    const SettingScore& best = scores.front();
    Setting repetition;
    repetition.interlacedSpread = best.setting.interlacedSpread;
    repetition.progressive = !repetition.interlacedSpread;
    SettingComparison& comparison = *comparisons_[best.setting.interlacedSpread ? 1 : 0];
    Planes repeated, rebuilt;
    comparison.Rebuild(picture420_, repetition, &repeated);
    comparison.Rebuild(picture420_, best.setting, &rebuilt);
    const CropRect size = DefaultCropSize(rebuilt.width, rebuilt.height);
    const CropRect crop = ChooseCrop(rebuilt, repeated, rebuilt, size.w, size.h);
    const std::vector<std::string> heading = {
        "quorvel compare: frame " + std::to_string(options_.frame) + " of " + summary_.source +
            ", read as " + DescribeVerdict(summary_.reading),
        "Crop " + std::to_string(crop.w) + "x" + std::to_string(crop.h) + " at (" +
            std::to_string(crop.x) + ", " + std::to_string(crop.y) + "), enlarged " +
            std::to_string(Magnification(crop)) + "x, where the two differ most.",
        std::string("Gain estimated from ") + (summary_.rankedByBoth ? "luma and chroma" : "luma") +
            " over " + std::to_string(summary_.scored) + " frames.",
    };
    std::vector<PicturePanel> panels;
    if (summary_.truth)
      panels.push_back({&pictureSource_, {"Source (4:4:4)", "not used by the estimate"}});
    panels.push_back(
        {&repeated,
         {"The stream's chroma", "plain repetition", "quorvel " + JoinOptions(repetition)}});
    panels.push_back(
        {&rebuilt,
         {"Recommended setting", SettingName(best.setting),
          FormatGain(best.gain) + " dB (estimated)", "quorvel " + JoinOptions(best.setting)}});
    return WritePng(options_.png, ComparisonPicture(heading, panels, crop), error);
  }

  const CompareOptions& options_;
  FrameSource* frames_;
  FrameSource* original_;  // --original, or null
  const host::PluginHost& plugin_;
  bool madeInterlaced_;
  bool source444_;
  ChromaSiting siting_;
  CompareSummary summary_;
  std::vector<std::unique_ptr<SettingComparison>> comparisons_;  // per spread
  FrameSample<ScoredFrame> scored_;
  FrameSample<FrameScan> scanFrames_;
  Progress progress_{std::string(kCommand), options_.quiet};
  Planes target_, standIn_;
  std::vector<uint16_t> lumaMade_[2];  // the luma subsampled from whole frames, by fields
  Planes picture420_, pictureSource_, originalFrame_;
  bool pictureSeen_ = false;
};

}  // namespace

int RunBlindCompare(const CompareOptions& options, FrameSource* frames, const std::string& name,
                    const host::PluginHost& plugin, bool madeInterlaced, FrameSource* original) {
  BlindRun run(options, frames, name, plugin, madeInterlaced, original);
  return run.Run();
}

}  // namespace quorvel::cli
