#include "cli/estimate/estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cli/common/plugin.h"
#include "cli/estimate/frame_sample.h"
#include "cli/scoring/subsample.h"

namespace quorvel::cli {
namespace {

// `frames` 4:2:0 frames of noise over gradients, 64x48 at 8 bits.
std::vector<Planes> NoisyClip(int frames) {
  Y4mFormat f;
  f.width = 64;
  f.height = 48;
  f.chroma444 = true;
  std::mt19937 rng(7);
  std::vector<Planes> clip(frames);
  for (Planes& p : clip) {
    Planes full;
    ResizePlanes(f, &full);
    for (int32_t y = 0; y < f.height; ++y)
      for (int32_t x = 0; x < f.width; ++x) {
        const size_t i = size_t(y) * f.width + x;
        full.y[i] = uint16_t((x * 3 + y * 5) % 200 + rng() % 40);
        full.cb[i] = uint16_t((x * 7 + y) % 120 + rng() % 20);
        full.cr[i] = uint16_t((y * 9 + x) % 140 + rng() % 20);
      }
    SubsampleTo420(full, false, &p);
  }
  return clip;
}

// A reader that knows the length may give the estimate only the frames the
// sample keeps, seeking to them: it scores the same frames as a reader that
// gives every frame, and so gives the same table.
TEST(Estimator, TheSampledFramesAloneScoreAsTheWholeStream) {
  std::string error;
  const std::unique_ptr<host::PluginHost> plugin = LoadPlugin(QUORVEL_PLUGIN_PATH, &error);
  ASSERT_TRUE(plugin) << error;
  const std::vector<Planes> clip = NoisyClip(40);
  Y4mFormat stream;
  stream.width = 64;
  stream.height = 48;
  stream.colorTag = "420mpeg2";
  EstimateOptions options;
  options.scan = 'p';  // nothing to read the scan from on lone frames
  options.sample = 4;
  Estimator whole(options, stream, *plugin), sampled(options, stream, *plugin);
  for (int64_t n = 0; n < int64_t(clip.size()); ++n) whole.Add(n, clip[n], nullptr);
  const std::vector<int64_t> frames = SampledFrames(int64_t(clip.size()), options.sample);
  ASSERT_LT(frames.size(), clip.size() / 2);
  for (int64_t n : frames) sampled.Add(n, clip[n], nullptr);
  const Advice a = whole.Finish(), b = sampled.Finish();
  EXPECT_EQ(a.summary.scored, int64_t(frames.size()));
  EXPECT_EQ(b.summary.scored, a.summary.scored);
  ASSERT_EQ(a.scores.size(), b.scores.size());
  for (size_t i = 0; i < a.scores.size(); ++i) {
    EXPECT_EQ(SettingName(a.scores[i].setting), SettingName(b.scores[i].setting)) << i;
    EXPECT_EQ(a.scores[i].chromaMse, b.scores[i].chromaMse) << i;
  }
}

// An interlaced clip, top field first, 160x96 at 8 bits, drifting down
// `speed` rows a moment (the odd field a moment after the even one): each
// sample drawn by `draw(row, x, &y, &cb, &cr)` at its row of the moving
// picture. Made 4:2:0 field by field where `byFields`, else from whole
// frames; with its 4:4:4 in `truth` when given.
template <typename Draw>
std::vector<Planes> DrawnInterlaced(int frames, double speed, bool byFields, Draw draw,
                                    std::vector<Planes>* truth = nullptr) {
  Y4mFormat f;
  f.width = 160;
  f.height = 96;
  f.chroma444 = true;
  std::vector<Planes> clip(static_cast<size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    Planes full;
    ResizePlanes(f, &full);
    for (int32_t y = 0; y < f.height; ++y)
      for (int32_t x = 0; x < f.width; ++x) {
        const size_t i = size_t(y) * size_t(f.width) + size_t(x);
        draw(y - speed * (2 * n + y % 2), x, &full.y[i], &full.cb[i], &full.cr[i]);
      }
    SubsampleTo420(full, byFields, &clip[size_t(n)]);
    if (truth != nullptr) truth->push_back(full);
  }
  return clip;
}

constexpr double kPi = 3.14159265358979;

// Interlaced, top field first, its luma waves drifting down `speed` rows a
// moment (half a row: so slowly that no frame tells its scan alone), made
// 4:2:0 from whole frames. `texture`: the amplitude of a fine pattern across
// the luma alone, which makes its chroma the softer.
std::vector<Planes> InterlacedClipMadeWhole(int frames, double speed, double texture = 0) {
  return DrawnInterlaced(
      frames, speed, false,
      [texture](double row, int32_t x, uint16_t* y, uint16_t* cb, uint16_t* cr) {
        const double wave = std::sin(2 * kPi * row / 64), across = std::sin(2 * kPi * x / 37);
        *y = uint16_t(std::lround(128 + 40 * wave + 20 * across + texture * std::sin(1.2 * x)));
        // Colour that changes across only: nothing in its lines tells how
        // it was made.
        *cb = uint16_t(std::lround(128 - 10 * across));
        *cr = uint16_t(std::lround(128 + 15 * across));
      });
}

// The estimate of `clip` as `stream` with `options`, read frame by frame
// into `advice`.
void EstimateClip(const std::vector<Planes>& clip, const Y4mFormat& stream,
                  const EstimateOptions& options, Advice* advice) {
  std::string error;
  const std::unique_ptr<host::PluginHost> plugin = LoadPlugin(QUORVEL_PLUGIN_PATH, &error);
  ASSERT_TRUE(plugin) << error;
  Estimator estimator(options, stream, *plugin);
  for (int64_t n = 0; n < int64_t(clip.size()); ++n) estimator.Add(n, clip[size_t(n)], nullptr);
  *advice = estimator.Finish();
}

// The estimate of a 160x96 clip whose I tag says top field first.
void EstimateTaggedTopFirst(const std::vector<Planes>& clip, Advice* advice) {
  Y4mFormat stream;
  stream.width = 160;
  stream.height = 96;
  stream.colorTag = "420mpeg2";
  stream.interlace = 't';
  EstimateClip(clip, stream, EstimateOptions(), advice);
}

// Its scan read from the faint motion pooled, its fields hardly differ; where
// its chroma cannot tell how it was made, as on a still clip, the I tag
// decides (field by field here), not the interlaced scan.
TEST(Estimator, AFaintlyMovingClipsSubsamplingFallsBackAsAStillOnes) {
  Advice a;
  ASSERT_NO_FATAL_FAILURE(EstimateTaggedTopFirst(InterlacedClipMadeWhole(12, 0.5), &a));
  ASSERT_TRUE(a.summary.reading.pooled);
  EXPECT_EQ(a.summary.reading.scan, ScanVerdict::Scan::kInterlaced);
  EXPECT_EQ(a.summary.reading.order, 't');
  ASSERT_TRUE(a.summary.subsampling.read);
  ASSERT_FALSE(a.summary.subsampling.Clear())
      << a.summary.subsampling.byFields << " " << a.summary.subsampling.wholeFrames;
  EXPECT_TRUE(a.summary.subsampling.MadeByFields());
  EXPECT_FALSE(a.summary.spreadPickedByLuma);
}

// Moving interlaced video whose chroma cannot tell how it was made is taken
// as made from whole frames, whatever its tag says; made so, its luma picks
// the spread, and the rows come spread by spread, the luma's first.
TEST(Estimator, MovingInterlacedChromaThatCannotTellIsTakenAsWhole) {
  Advice a;
  ASSERT_NO_FATAL_FAILURE(EstimateTaggedTopFirst(InterlacedClipMadeWhole(12, 3), &a));
  ASSERT_FALSE(a.summary.reading.pooled);
  EXPECT_EQ(a.summary.reading.scan, ScanVerdict::Scan::kInterlaced);
  ASSERT_TRUE(a.summary.subsampling.read);
  ASSERT_FALSE(a.summary.subsampling.Clear())
      << a.summary.subsampling.byFields << " " << a.summary.subsampling.wholeFrames;
  EXPECT_FALSE(a.summary.subsampling.MadeByFields());
  EXPECT_TRUE(a.summary.spreadPickedByLuma);
  ASSERT_FALSE(a.scores.empty());
  size_t changes = 0;
  for (size_t i = 1; i < a.scores.size(); ++i)
    changes += a.scores[i].setting.interlacedSpread != a.scores[i - 1].setting.interlacedSpread;
  EXPECT_EQ(changes, 1u);
}

// A still progressive picture, 160x96: fine luma detail across and down, and
// chroma either as fine or a slow wave.
std::vector<Planes> StillPicture(bool softChroma) {
  Y4mFormat f;
  f.width = 160;
  f.height = 96;
  f.chroma444 = true;
  Planes full;
  ResizePlanes(f, &full);
  for (int32_t y = 0; y < f.height; ++y)
    for (int32_t x = 0; x < f.width; ++x) {
      const double fine = std::sin(1.7 * x) + std::sin(1.3 * y);
      const double slow = std::sin(x / 9.0) + std::sin(y / 7.0);
      const size_t i = size_t(y) * size_t(f.width) + size_t(x);
      full.y[i] = uint16_t(std::lround(128 + 25 * fine + 25 * slow));
      full.cb[i] = uint16_t(std::lround(128 + 20 * (softChroma ? slow : fine)));
      full.cr[i] = uint16_t(std::lround(128 - 20 * (softChroma ? slow : fine)));
    }
  std::vector<Planes> clip(4);
  for (Planes& p : clip) SubsampleTo420(full, false, &p);
  return clip;
}

// Chroma with less of its detail in the finest octave than the luma
// stand-in is read as softer; as fine as the luma's, it is not.
TEST(Estimator, ChromaSofterThanTheStandInIsRead) {
  Y4mFormat stream;
  stream.width = 160;
  stream.height = 96;
  stream.colorTag = "420mpeg2";
  EstimateOptions options;
  options.scan = 'p';
  for (bool soft : {true, false}) {
    Advice a;
    ASSERT_NO_FATAL_FAILURE(EstimateClip(StillPicture(soft), stream, options, &a));
    EXPECT_EQ(a.summary.chromaSofterThanStandIn, soft) << a.summary.chromaFineDetail;
    if (soft) EXPECT_LT(a.summary.chromaFineDetail, 0.5);
    else EXPECT_GT(a.summary.chromaFineDetail, 1.0);
  }
}

// Where interlaced frames move, the detail between rows is also the fields'
// motion: chroma that reads softer along its lines is not taken so.
TEST(Estimator, SoftChromaOfMovingInterlacedVideoIsNotTakenSo) {
  Advice a;
  ASSERT_NO_FATAL_FAILURE(EstimateTaggedTopFirst(InterlacedClipMadeWhole(12, 3, 20), &a));
  ASSERT_EQ(a.summary.reading.scan, ScanVerdict::Scan::kInterlaced);
  ASSERT_FALSE(a.summary.reading.pooled);
  EXPECT_LT(a.summary.chromaFineDetail, 0.85);
  EXPECT_FALSE(a.summary.chromaSofterThanStandIn);
  // Made from whole frames, its chroma keeps repetition's witness too.
  EXPECT_TRUE(a.summary.repetitionWitnessed);
}

// Interlaced, top field first, made 4:2:0 field by field, with its 4:4:4.
// The luma has sharp lines down the frame over the chroma's waves, so that
// its fields differ far more than the chroma's do as the picture moves.
struct DrawnClip {
  std::vector<Planes> in420, truth;
};
DrawnClip SharpLumaOverSoftChroma(int frames, double speed, double linePeriod) {
  DrawnClip clip;
  clip.in420 = DrawnInterlaced(
      frames, speed, true,
      [linePeriod](double row, int32_t x, uint16_t* y, uint16_t* cb, uint16_t* cr) {
        const double lines = std::sin(2 * kPi * row / linePeriod),
                     across = std::sin(2 * kPi * x / 41);
        const double waves = std::sin(2 * kPi * row / 23) + 0.5 * std::sin(2 * kPi * row / 9);
        *y = uint16_t(std::lround(128 + 30 * lines + 10 * across + 20 * waves));
        *cb = uint16_t(std::lround(128 + 30 * waves - 8 * across));
        *cr = uint16_t(std::lround(128 - 25 * waves + 12 * across));
      },
      &clip.truth);
  return clip;
}

// Chroma made field by field is ranked by the luma and the chroma corrected
// for scale together, and the advice must come within 0.1 dB of the truly
// best setting of both spreads. Sharp luma lines over the chroma's waves,
// moving down: lines 4.3 rows apart at 1.5 rows a moment, where the luma
// alone put vertical 3 first, 0.26 dB short; and 3.3 rows apart at 2 rows a
// moment, where the blend uncorrected for scale put repetition with the
// horizontal pass first, 0.78 dB short.
TEST(Estimator, FieldMadeChromaRanksWithTheLumaCorrectedForScale) {
  struct Case {
    double linePeriod, speed;
  };
  for (const Case c : {Case{4.3, 1.5}, Case{3.3, 2.0}}) {
    const DrawnClip clip = SharpLumaOverSoftChroma(12, c.speed, c.linePeriod);
    Y4mFormat stream;
    stream.width = 160;
    stream.height = 96;
    stream.colorTag = "420mpeg2";
    EstimateOptions options;
    options.truth = true;
    std::string error;
    const std::unique_ptr<host::PluginHost> plugin = LoadPlugin(QUORVEL_PLUGIN_PATH, &error);
    ASSERT_TRUE(plugin) << error;
    Estimator estimator(options, stream, *plugin);
    for (size_t n = 0; n < clip.in420.size(); ++n)
      estimator.Add(int64_t(n), clip.in420[n], &clip.truth[n]);
    const Advice a = estimator.Finish();
    ASSERT_EQ(a.summary.reading.scan, ScanVerdict::Scan::kInterlaced) << c.linePeriod;
    ASSERT_TRUE(a.summary.subsampling.MadeByFields()) << c.linePeriod;
    EXPECT_TRUE(a.summary.scaleCorrected) << c.linePeriod;
    ASSERT_FALSE(a.scores.empty());
    double best = 0;
    for (const SettingScore& s : a.scores) best = std::max(best, s.trueChromaPsnr);
    EXPECT_GE(a.scores[0].trueChromaPsnr, best - 0.1)
        << c.linePeriod << ": " << SettingName(a.scores[0].setting);
  }
}

// Soft chroma of moving interlaced video made field by field keeps vertical
// 3 first from repetition's witness, and the summary says so.
TEST(Estimator, SoftChromaOfMovingVideoMadeByFieldsTakesNoWitness) {
  // Waves moving down in luma and chroma alike, made by fields, and a fine
  // pattern along the rows in the luma alone: the chroma the softer.
  const std::vector<Planes> clip = DrawnInterlaced(
      12, 1.5, true, [](double row, int32_t x, uint16_t* y, uint16_t* cb, uint16_t* cr) {
        const double waves = std::sin(2 * kPi * row / 23) + 0.5 * std::sin(2 * kPi * row / 9),
                     across = std::sin(2 * kPi * x / 41);
        *y = uint16_t(std::lround(128 + 30 * waves + 10 * across + 20 * std::sin(1.2 * x)));
        *cb = uint16_t(std::lround(128 + 30 * waves - 8 * across));
        *cr = uint16_t(std::lround(128 - 25 * waves + 12 * across));
      });
  Advice a;
  ASSERT_NO_FATAL_FAILURE(EstimateTaggedTopFirst(clip, &a));
  ASSERT_EQ(a.summary.reading.scan, ScanVerdict::Scan::kInterlaced);
  ASSERT_FALSE(a.summary.reading.pooled);
  ASSERT_TRUE(a.summary.subsampling.MadeByFields());
  ASSERT_LT(a.summary.chromaFineDetail, 0.85);
  EXPECT_FALSE(a.summary.chromaSofterThanStandIn);
  EXPECT_FALSE(a.summary.repetitionWitnessed);
}

}  // namespace
}  // namespace quorvel::cli
