#include "cli/estimate/estimate.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "cli/estimate/chroma_stand_in.h"
#include "cli/estimate/field_displacement.h"
#include "cli/estimate/fine_detail.h"
#include "cli/estimate/luma_stand_in.h"
#include "cli/estimate/plain_upsample.h"
#include "cli/estimate/ranking.h"
#include "cli/estimate/region_weights.h"
#include "cli/estimate/scan_reading.h"
#include "cli/estimate/subsampling_reading.h"
#include "cli/estimate/thresholds.h"
#include "cli/language/translate.h"

namespace quorvel::cli {
namespace {

// One scored frame: each stand-in's errors (the luma's, the chroma's one
// octave down) per way it is made (0 whole frames, 1 field by field) and
// spread (the same), at [2 * made + spread]; made field by field, the luma
// stand-in's one octave down as well, at [spread]; per spread the chroma's
// own, when the original is known; and how its chroma looks made, for a
// still clip.
struct ScoredFrame {
  FrameErrors luma[4], chroma[4], lumaOctave[2], truth[2];
  SubsamplingEvidence subsampling;
  // Where the horizontal pass does not fit the siting: the luma stand-in's
  // squared error under a plain upsample, per way it is made.
  uint64_t plain[2] = {0, 0};
  uint64_t samples = 0;
  // With no motion that tells against a frame before it, whether its fields
  // were looked at, and lie sideways of each other: two moments frozen in
  // one frame.
  bool fieldsJudged = false, fieldsApart = false;
  // The fine detail of the stream's chroma, and of the luma stand-in's
  // 4:2:0 per way it is made.
  FineDetail chromaDetail, standInDetail[2];
};

}  // namespace

struct Estimator::State {
  State(const EstimateOptions& options, const Y4mFormat& stream, const host::PluginHost& plugin)
      : options_(options), siting_(SitingForColorTag(stream.colorTag)), scored_(options.sample),
        scanFrames_(options.sample) {
    summary_.estimated = true;
    summary_.truth = options.truth;
    summary_.siting = stream.colorTag;
    summary_.horizontalPassFits = HorizontalPassFits(siting_);
    summary_.tag = stream.interlace;
    summary_.scanOption = options.scan;
    summary_.width = stream.width;
    summary_.height = stream.height;
    summary_.bitDepth = stream.bitDepth;
    for (bool interlaced : {false, true})
      comparisons_.push_back(std::make_unique<SettingComparison>(plugin, interlaced));
  }

  // Frame n: its scan read against the one before, and scored, if sampled;
  // kept for the picture. The scan is read on the scored frames (frame 0
  // counting as one without evidence), so that a reader seeking to them,
  // each with the frame before it, reads what a reading of every frame reads.
  void Add(int64_t n, const Planes& in420, const Planes* truth) {
    // The frame before, when it came (a reader that seeks may skip frames).
    const bool follows = n > 0 && n == previousIndex_ + 1;
    const bool scans = scanFrames_.Takes(n), scores = scored_.Takes(n);
    const FrameReading reading =
        follows && (scans || scores) ? ReadFrame(in420, previous_) : FrameReading();
    if (scans) scanFrames_.Keep(n, reading);
    if (scores) scored_.Keep(n, Score(truth, in420, reading.scan, follows ? &previous_ : nullptr));
    if (n == options_.keepFrame) {
      picture420_ = in420;
      if (truth != nullptr) pictureSource_ = *truth;
      pictureSeen_ = true;
    }
    previous_.width = in420.width;
    previous_.height = in420.height;
    previous_.bitDepth = in420.bitDepth;
    previous_.y = in420.y;
    previousIndex_ = n;
    summary_.frames = std::max(summary_.frames, n + 1);
  }

  void KnowLength(int64_t frames) {
    scored_.KnowLength(frames);
    scanFrames_.KnowLength(frames);
    summary_.frames = frames;
  }

  Advice Finish() {
    Decide();
    Advice advice;
    advice.scores = Scores();
    advice.summary = summary_;
    return advice;
  }

 private:
  // The spreads scored while reading: the one the option names, else both
  // (the reading is known only at the end).
  bool ScoresSpread(int spread) const {
    return summary_.scanOption == 0 || (summary_.scanOption == 'i') == (spread == 1);
  }

  // Whether stand-ins made one way are measured spread `spread`: the same
  // way always; the other way too while the reading, and so which spreads
  // the rows offer, is not known.
  bool MeasuresSpread(int made, int spread) const {
    return spread == made || summary_.scanOption == 0;
  }

  // The stand-ins made as the reading will say the chroma was (known only
  // at the end: each way), spread that way; and, with no option naming the
  // scan, spread the other way too. `scan` is the frame's own reading against
  // `previous`, the frame before (null for the first).
  ScoredFrame Score(const Planes* truth, const Planes& in420, FrameScan scan,
                    const Planes* previous) {
    ScoredFrame scored;
    Softening softening;
    softening.previous = previous;
    const bool moves = scan != FrameScan::kProgressive && scan != FrameScan::kNoEvidence &&
                       previous != nullptr && previous->width == in420.width &&
                       previous->height == in420.height;
    if (scan == FrameScan::kProgressive) softening.down = Softening::Down::kFrame;
    else if (scan != FrameScan::kNoEvidence) softening.down = Softening::Down::kFieldsWhereMoving;
    if (moves) {
      MovingSamples(in420, *previous, &moving_);
      softening.moving = &moving_;
    }
    // With no motion that tells, the luma is softened as the chroma was made.
    // A frame that does not move from the one before it but whose fields lie
    // apart is softened within fields however the chroma was made: its 4:4:4
    // chroma combed between the fields as its luma does. (The first frame,
    // with none before it, may be moving, and is left out.)
    const bool softenedAsMade = scan == FrameScan::kNoEvidence;
    scored.fieldsJudged = softenedAsMade && previous != nullptr;
    scored.fieldsApart = scored.fieldsJudged && FieldDisplacement(in420) != 0;
    if (!softenedAsMade) MakeLumaTarget(in420, softening, &lumaTarget_);
    for (int made : {0, 1}) {
      if (!ScoresSpread(made)) continue;
      if (softenedAsMade) {
        softening.down =
            made == 1 || scored.fieldsApart ? Softening::Down::kFields : Softening::Down::kFrame;
        MakeLumaTarget(in420, softening, &lumaTarget_);
      }
      SubsampleLumaTarget(lumaTarget_, siting_, made == 1, &standIn_);
      lumaMade_[made] = standIn_.cb;  // kept for the subsampling's evidence
      scored.standInDetail[made].Add(standIn_.cb, in420.chromaWidth, in420.chromaHeight);
      if (!HorizontalPassFits(siting_)) {
        scored.plain[made] = PlainUpsampleSquaredError(lumaTarget_, standIn_, siting_, made == 1);
        scored.samples = uint64_t(in420.width) * uint64_t(in420.height);
      }
      // An interlaced frame that moves: its moving part and its still rest
      // weighed apart, each by its chroma's detail against the luma's
      // (measured apart only where the weights differ).
      const RegionWeights weights =
          moves ? DetailWeights(in420, standIn_.cb, moving_) : RegionWeights();
      for (int spread : {0, 1})
        if (MeasuresSpread(made, spread))
          scored.luma[2 * made + spread] =
              weights.Weighs()
                  ? Weigh(comparisons_[spread]->Measure(lumaTarget_, standIn_, &moving_), weights)
                  : comparisons_[spread]->Measure(lumaTarget_, standIn_);
      if (made == 1) ScoreLumaOctaveDown(in420, &scored);
      MakeChromaStandIn(in420, siting_, made == 1, &target_, &standIn_);
      for (int spread : {0, 1})
        if (MeasuresSpread(made, spread))
          scored.chroma[2 * made + spread] = comparisons_[spread]->Measure(target_, standIn_);
    }
    scored.chromaDetail.Add(in420.cb, in420.chromaWidth, in420.chromaHeight);
    scored.chromaDetail.Add(in420.cr, in420.chromaWidth, in420.chromaHeight);
    for (int spread : {0, 1})
      if (truth != nullptr && ScoresSpread(spread))
        scored.truth[spread] = comparisons_[spread]->Measure(*truth, in420);
    if (summary_.scanOption == 0)
      scored.subsampling = MeasureSubsampling(in420, lumaMade_[0], lumaMade_[1]);
    return scored;
  }

  // The luma stand-in's 4:2:0 made by fields (in standIn_, which this takes)
  // treated as a stream's chroma, one octave down as the chroma stand-in is:
  // how much its scores change with the scale.
  void ScoreLumaOctaveDown(const Planes& in420, ScoredFrame* scored) {
    octaveSource_.chromaWidth = in420.chromaWidth;
    octaveSource_.chromaHeight = in420.chromaHeight;
    octaveSource_.bitDepth = in420.bitDepth;
    octaveSource_.cb.swap(standIn_.cb);
    octaveSource_.cr.swap(standIn_.cr);
    MakeChromaStandIn(octaveSource_, siting_, true, &target_, &standIn_);
    for (int spread : {0, 1})
      if (MeasuresSpread(1, spread))
        scored->lumaOctave[spread] = comparisons_[spread]->Measure(target_, standIn_);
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
    // How the chroma was made is read wherever the fields may differ: a
    // still clip (a frozen interlaced frame) and an interlaced one, which
    // ffmpeg, unless told, subsamples as whole frames.
    if (summary_.Still() || (summary_.scanOption == 0 && summary_.interlaced)) {
      SubsamplingEvidence evidence;
      for (const auto& kept : scored_.Kept()) evidence.Add(kept.second.subsampling);
      summary_.subsampling.read = true;
      summary_.subsampling.tag = summary_.tag;
      // Read from faint motion alone, the fields hardly differ and the
      // correlations close tell no more than on a still clip.
      summary_.subsampling.interlacedScan = !summary_.Still() && !summary_.reading.pooled;
      summary_.subsampling.wholeFrames = evidence.Correlation(0);
      summary_.subsampling.byFields = evidence.Correlation(1);
    }
    // A still clip most of whose frozen frames scored (those with a frame
    // before them) hold two moments.
    if (summary_.Still()) {
      int64_t judged = 0, apart = 0;
      for (const auto& kept : scored_.Kept()) {
        judged += kept.second.fieldsJudged ? 1 : 0;
        apart += kept.second.fieldsApart ? 1 : 0;
      }
      summary_.fieldsApart = 2 * apart > judged && judged > 0;
    }
  }

  // How the rows take the chroma to have been made (1 field by field): as
  // read from it, else as a named interlaced scan says, else whole.
  int Made() const {
    if (summary_.subsampling.read) return summary_.subsampling.MadeByFields() ? 1 : 0;
    return summary_.scanOption == 'i' ? 1 : 0;
  }

  // Whether the rows hold settings of `spread` (1 field by field): a named
  // scan's alone; both where the clip is still or interlaced, as the
  // stand-ins tell which suits the material (a fixed camera's interlaced
  // video often rebuilds best as whole frames, and so does interlaced video
  // subsampled as whole frames); else the progressive spread alone.
  bool Offers(int spread) const {
    if (!ScoresSpread(spread)) return false;
    return summary_.scanOption != 0 || summary_.Still() || summary_.interlaced || spread == 0;
  }

  // Every setting of the spreads the reading leaves, best first: ranked by
  // the luma stand-in, unless the chroma stand-in finds the luma's choice
  // more than kChromaDisagreement worse than its own, a sign of colour edges
  // the luma lacks; then by the mean of the two stand-ins' errors. Chroma
  // made field by field is ranked by the luma and the chroma corrected for
  // scale together (kFieldMadeChromaWeight).
  std::vector<SettingScore> Scores() {
    std::vector<SettingScore> byLuma, byBoth, lumaAlone;
    const int made = Made();
    for (int spread : {0, 1}) {
      if (!Offers(spread)) continue;
      ErrorTable luma, chroma, lumaOctave, truth;
      for (const auto& kept : scored_.Kept()) {
        luma.Add(kept.second.luma[2 * made + spread]);
        chroma.Add(kept.second.chroma[2 * made + spread]);
        if (made == 1) lumaOctave.Add(kept.second.lumaOctave[spread]);
        if (summary_.truth) truth.Add(kept.second.truth[spread]);
      }
      const std::vector<Setting>& settings = comparisons_[spread]->Settings();
      const int bits = summary_.bitDepth;
      const std::vector<SettingScore> lumaScores = luma.Scores(settings, bits);
      const std::vector<SettingScore> chromaScores = chroma.Scores(settings, bits);
      std::vector<SettingScore> both = ErrorTable::MeanScores(luma, chroma, settings, bits);
      // The estimate that ranks first: the luma's, or made field by field,
      // the luma's and the chroma's corrected for scale.
      constexpr double w = kFieldMadeChromaWeight, k = kScaleCorrection;
      std::vector<SettingScore> first =
          made == 1
              ? ErrorTable::WeighedScores(
                    {{&luma, 1 - w + w * k}, {&chroma, w}, {&lumaOctave, -w * k}}, settings, bits)
              : lumaScores;
      const std::vector<SettingScore> truthScores =
          summary_.truth ? truth.Scores(settings, bits) : std::vector<SettingScore>();
      for (std::vector<SettingScore>* scores : {&both, &first}) {
        AddWitnesses(lumaScores, chromaScores, scores);
        if (summary_.truth) AddTruth(truthScores, scores);
      }
      byLuma = MergeScores(byLuma, first);
      lumaAlone = MergeScores(lumaAlone, lumaScores);
      byBoth = MergeScores(byBoth, both);
    }
    if (!HorizontalPassFits(siting_)) EstimatePlainUpsample(lumaAlone);
    const RankingRules rules = RulesFor(made);
    Ranking ranking = RankEstimates(std::move(byLuma), std::move(byBoth), rules);
    summary_.chromaDisagreement = ranking.chromaDisagreement;
    summary_.rankedByBoth = ranking.rankedByBoth;
    summary_.spreadPickedByLuma = !rules.chromaJudgesSpreads;
    summary_.scaleCorrected = made == 1;
    summary_.chromaSofterThanStandIn = rules.chromaSofterThanStandIn;
    summary_.repetitionWitnessed = rules.repetitionWitnessed;
    return std::move(ranking.scores);
  }

  // The rules the ranking takes for chroma made this way (1 field by field),
  // and the chroma's share of fine detail they rest on, into the summary.
  RankingRules RulesFor(int made) {
    // Chroma made from whole frames of two moments has lost their combing:
    // subsampled once more, it cannot show what a setting fails to rebuild.
    // Chroma made field by field ranks already, corrected for scale, with
    // the luma. Interlaced video made whole, and moving interlaced video
    // made by fields: see RankingRules.
    RankingRules rules;
    rules.chromaMayRank = !(summary_.fieldsApart && made == 0);
    rules.chromaInTheEstimate = made == 1;
    rules.chromaJudgesSpreads = !(summary_.interlaced && summary_.subsampling.read && made == 0);
    const bool movesInterlaced =
        summary_.reading.scan == ScanVerdict::Scan::kInterlaced && !summary_.reading.pooled;
    const bool movesMadeByFields = movesInterlaced && summary_.subsampling.read && made == 1;
    rules.repetitionInANearTie = !movesMadeByFields;
    FineDetail chroma, standIn;
    for (const auto& kept : scored_.Kept()) {
      chroma.Add(kept.second.chromaDetail);
      standIn.Add(kept.second.standInDetail[made]);
    }
    summary_.chromaFineDetail = ChromaFineDetail(chroma, standIn);
    // Not where interlaced frames move (read so from frames that tell alone):
    // there the detail between rows is also the fields' motion, which a
    // measure along the lines does not see. Where such chroma was made by
    // fields, its softness only takes repetition's witness away.
    const bool softChroma = summary_.chromaFineDetail < kSoftChroma;
    rules.chromaSofterThanStandIn = softChroma && !movesInterlaced;
    rules.repetitionWitnessed = !(softChroma && movesMadeByFields);
    return rules;
  }

  // How much better (dB) than the filter's best setting on the luma a plain
  // upsample that knows the siting does, made as the rows' stand-ins are.
  void EstimatePlainUpsample(const std::vector<SettingScore>& lumaAlone) {
    if (lumaAlone.empty()) return;
    const int made = Made();
    ErrorTotal plain;
    for (const auto& kept : scored_.Kept()) plain.Add(kept.second.plain[made], kept.second.samples);
    double best = lumaAlone.front().chromaMse;
    for (const SettingScore& s : lumaAlone) best = std::min(best, s.chromaMse);
    summary_.plainUpsampleGain =
        PsnrFromMse(plain.Mse(), summary_.bitDepth) - PsnrFromMse(best, summary_.bitDepth);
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

 public:
  EstimateOptions options_;
  ChromaSiting siting_;
  CompareSummary summary_;
  std::vector<std::unique_ptr<SettingComparison>> comparisons_;  // per spread
  FrameSample<ScoredFrame> scored_;
  FrameSample<FrameReading> scanFrames_;
  Planes lumaTarget_, target_, standIn_;
  Planes octaveSource_;                // the luma stand-in's 4:2:0 chroma, for its octave down
  std::vector<uint8_t> moving_;        // where the scored frame moves, when read interlaced
  std::vector<uint16_t> lumaMade_[2];  // the luma subsampled from whole frames, by fields
  Planes previous_;                    // the luma of the frame before
  int64_t previousIndex_ = -1;         // its number
  Planes picture420_, pictureSource_;
  bool pictureSeen_ = false;
};

Estimator::Estimator(const EstimateOptions& options, const Y4mFormat& stream,
                     const host::PluginHost& plugin)
    : state_(std::make_unique<State>(options, stream, plugin)) {}

Estimator::~Estimator() = default;

void Estimator::KnowLength(int64_t frames) { state_->KnowLength(frames); }

std::vector<int64_t> Estimator::FramesToRead(int64_t frames, int64_t sample, int64_t keepFrame) {
  std::vector<int64_t> read;
  for (int64_t n : SampledFrames(frames, sample)) {
    if (n > 0 && (read.empty() || read.back() < n - 1)) read.push_back(n - 1);
    read.push_back(n);
  }
  if (keepFrame >= 0 && keepFrame < frames) {
    read.insert(std::lower_bound(read.begin(), read.end(), keepFrame), keepFrame);
    read.erase(std::unique(read.begin(), read.end()), read.end());
  }
  return read;
}

void Estimator::Add(int64_t n, const Planes& frame420, const Planes* truth) {
  state_->Add(n, frame420, truth);
}

Advice Estimator::Finish() { return state_->Finish(); }

bool Estimator::HasPictureFrame() const { return state_->pictureSeen_; }
const Planes& Estimator::Kept420() const { return state_->picture420_; }
const Planes& Estimator::KeptTruth() const { return state_->pictureSource_; }
SettingComparison& Estimator::Comparison(bool interlacedSpread) {
  return *state_->comparisons_[interlacedSpread ? 1 : 0];
}

bool EstimateStream(const EstimateOptions& options, FrameReader* frames,
                    const host::PluginHost& plugin, Advice* advice, std::string* error) {
  Estimator estimator(options, frames->Format(), plugin);
  StreamEnd end;
  auto each = [&estimator](int64_t n, const Planes& frame, std::string*) {
    estimator.Add(n, frame, nullptr);
    return true;
  };
  if (!ReadCompleteFrames(frames, each, &end, error)) return false;
  if (end.frames == 0) {
    *error = Tr("no frames to compare");
    return false;
  }
  *advice = estimator.Finish();
  advice->summary.lastIncomplete = end.lastIncomplete;
  return true;
}

int64_t EstimateMemoryBytes(const Y4mFormat& stream, bool truth, bool picture) {
  // Per pixel: the frame as read (1.5 samples of 1 or 2 bytes) and as 16-bit
  // planes (3), the luma before it (2), the stand-ins' targets and 4:2:0
  // (6 + 6 + 3), the luma stand-in's 4:2:0 taken one octave down (1) and the
  // luma's softening (2 + 2), the host buffer spread and at work and a rebuilt
  // frame for each of the two spreads (2 x (8 + 8 + 6)); the 4:4:4 it was made from, read (3
  // samples) and as planes (6) and made 4:2:0 (3); the picture adds the frame's 4:2:0 and 4:4:4
  // kept (3 + 6), two rebuilt frames (12) and the crop search's error maps and summed-area tables
  // (32).
  const int64_t pixels = int64_t{stream.width} * stream.height;
  const int64_t sample = stream.bitDepth > 8 ? 2 : 1;
  const int64_t perPixel =
      3 * sample / 2 + 3 + 2 + 15 + 1 + 4 + 44 + (truth ? 3 * sample + 9 : 0) + (picture ? 53 : 0);
  return pixels * perPixel + (int64_t{64} << 20);  // and the program, its buffers and the rest
}

}  // namespace quorvel::cli
