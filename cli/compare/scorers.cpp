/*
 * Scores a stream one frame at a time, either by rebuilding a 4:4:4 source and measuring it
 * against itself, or by handing 4:2:0 frames to an Estimator. Add feeds the frames in order, then
 * Finish turns the gathered errors into an Advice. A 4:4:4 source to be estimated is first made
 * 4:2:0 and passed on as its own truth. Picture lends pointers into the scorer, so they last no
 * longer than it does.
 */
#include "cli/compare/scorers.h"

#include <cerrno>

#include "cli/estimate/estimate.h"
#include "cli/scoring/subsample.h"

namespace quorvel::cli {
namespace {

class ExactScorer : public Scorer {
 public:
  ExactScorer(const host::PluginHost& plugin, const Y4mFormat& source, bool interlaced,
              int64_t pictureFrame, Y4mWriter* writer420, const std::string& name420)
      : comparison_(plugin, interlaced), format_(source), interlaced_(interlaced),
        pictureFrame_(pictureFrame), writer420_(writer420), name420_(name420) {}

  bool Add(int64_t n, const Planes& frame, const Planes*, std::string* error) override {
    comparison_.AddFrame(frame);
    // A picture frame of -1 matches nothing, as frames count from 0. Last420 is read after
    // AddFrame, so that it holds this frame's chroma.
    if (n == pictureFrame_) {
      pictureSource_ = frame;
      picture420_ = comparison_.Last420();
      pictureSeen_ = true;
    }
    if (writer420_ && !writer420_->WriteFrame(comparison_.Last420())) {
      *error = name420_ + ": " + WriteErrorMessage(errno);
      return false;
    }
    return true;
  }

  Advice Finish() override {
    Advice advice;
    advice.summary.width = format_.width;
    advice.summary.height = format_.height;
    advice.summary.bitDepth = format_.bitDepth;
    advice.summary.interlaced = interlaced_;
    advice.summary.frames = comparison_.Frames();
    advice.scores = comparison_.Scores(format_.bitDepth);
    return advice;
  }

  PictureFrame Picture() override {
    PictureFrame p;
    if (pictureSeen_) p.frame420 = &picture420_;
    p.source = &pictureSource_;
    // One spread is scored here, so both slots share its comparison.
    p.comparisons[0] = p.comparisons[1] = &comparison_;
    return p;
  }

 private:
  SettingComparison comparison_;
  Y4mFormat format_;
  bool interlaced_;
  int64_t pictureFrame_;
  Y4mWriter* writer420_;
  std::string name420_;
  Planes pictureSource_, picture420_;
  bool pictureSeen_ = false;
};

class EstimateScorer : public Scorer {
 public:
  EstimateScorer(const host::PluginHost& plugin, const Y4mFormat& source,
                 const EstimateScorerOptions& o)
      : made444_(source.chroma444), interlaced_(o.interlaced), original_(o.original),
        sample_(o.sample), pictureFrame_(o.pictureFrame),
        estimator_(Options(o, source.chroma444),
                   made444_ ? Format420(source, o.interlaced) : source, plugin) {}

  bool Add(int64_t n, const Planes& frame, const Planes* original, std::string*) override {
    if (!made444_) {
      estimator_.Add(n, frame, original);
      return true;
    }
    // The buffer is reused for each frame; the estimator copies whatever it keeps past the call.
    SubsampleTo420(frame, interlaced_, &made420_);
    estimator_.Add(n, made420_, &frame);
    return true;
  }

  Advice Finish() override { return estimator_.Finish(); }

  // A 4:2:0 source alone: the sampled frames, each with the one before.
  bool FramesToSeek(int64_t frames, std::vector<int64_t>* toAdd) override {
    if (made444_ || original_) return false;
    // The length goes in before the first Add, as the sample and the frame count rest on it. Were
    // frames 0 and 50 sampled, the list would be 0, 49, 50, plus the picture frame.
    estimator_.KnowLength(frames);
    *toAdd = Estimator::FramesToRead(frames, sample_, pictureFrame_);
    return true;
  }

  PictureFrame Picture() override {
    PictureFrame p;
    if (estimator_.HasPictureFrame()) p.frame420 = &estimator_.Kept420();
    // Empty luma means no truth was kept, and source stays null.
    if (!estimator_.KeptTruth().y.empty()) p.source = &estimator_.KeptTruth();
    p.comparisons[0] = &estimator_.Comparison(false);
    p.comparisons[1] = &estimator_.Comparison(true);
    return p;
  }

 private:
  // Static, as it runs while the members are still being built. A 4:4:4 source drops the scan
  // option, so the scan is read from the pictures.
  static EstimateOptions Options(const EstimateScorerOptions& o, bool made444) {
    EstimateOptions e;
    e.scan = made444 ? 0 : o.scan;
    e.sample = o.sample;
    e.truth = made444 || o.original;
    e.keepFrame = o.pictureFrame;
    return e;
  }

  // made444_ must stay declared before estimator_, whose initializer reads it.
  bool made444_, interlaced_, original_;
  int64_t sample_, pictureFrame_;
  Estimator estimator_;
  Planes made420_;
};

}  // namespace

std::unique_ptr<Scorer> MakeExactScorer(const host::PluginHost& plugin, const Y4mFormat& source,
                                        bool interlaced, int64_t pictureFrame, Y4mWriter* writer420,
                                        const std::string& name420) {
  return std::make_unique<ExactScorer>(plugin, source, interlaced, pictureFrame, writer420,
                                       name420);
}

std::unique_ptr<Scorer> MakeEstimateScorer(const host::PluginHost& plugin, const Y4mFormat& source,
                                           const EstimateScorerOptions& options) {
  return std::make_unique<EstimateScorer>(plugin, source, options);
}

Y4mFormat Format420(const Y4mFormat& source, bool interlaced) {
  Y4mFormat f = source;
  f.chroma444 = false;
  f.colorTag = f.bitDepth == 8 ? "420mpeg2" : "420p" + std::to_string(f.bitDepth);
  // A tag that already agrees is kept: 'b' stays 'b' when interlaced, while 'p' becomes 't'.
  if (interlaced != IsInterlacedTag(f.interlace)) f.interlace = interlaced ? 't' : 'p';
  return f;
}

}  // namespace quorvel::cli
