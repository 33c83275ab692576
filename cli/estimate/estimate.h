// Which setting suits a 4:2:0 stream, estimated from the stream alone, the
// material users have: the scan read from the pictures, every setting scored
// with the luma (and the chroma one octave down) standing in for the chroma
// on frames sampled across the clip. When the 4:4:4 each frame was made from
// is known, each row's true gain is measured beside the estimate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/estimate/advice.h"
#include "cli/estimate/frame_reader.h"
#include "cli/estimate/frame_sample.h"
#include "cli/scoring/setting_scores.h"
#include "cli/scoring/subsample.h"
#include "cli/stream/y4m.h"
#include "host/plugin_host.h"

namespace quorvel::cli {

// Frames scored by default (compare --sample, quorvel -v auto).
constexpr int64_t kDefaultSample = 16;

struct EstimateOptions {
  char scan = 0;  // 'p' or 'i': the frames' scan as named; 0: read from the pictures
  int64_t sample = kDefaultSample;  // frames scored, spread across the clip
  bool truth = false;               // each frame comes with the 4:4:4 it was made from
  int64_t keepFrame = -1;           // the frame kept for a picture (from 0); -1: none
};

// Scores one frame at a time, so that the frames may come from anywhere.
class Estimator {
 public:
  // `stream`: the 4:2:0 stream's header; its C tag sites the chroma.
  Estimator(const EstimateOptions& options, const Y4mFormat& stream,
            const host::PluginHost& plugin);
  ~Estimator();

  // Frame `n` (from 0, in order) of the stream; `truth`, with options.truth,
  // the 4:4:4 it was made from. A reader that knows the stream's length may
  // give only the frames SampledFrames(length, options.sample) names: the
  // same frames are scored as when every frame is given. The scan is read
  // only on frames that come right after the one before them.
  void Add(int64_t n, const Planes& frame420, const Planes* truth);
  // For a reader that seeks: the stream is `frames` long, and only the
  // frames FramesToRead lists will be added (in order). The advice is then
  // the one every frame read in turn would give.
  void KnowLength(int64_t frames);
  static std::vector<int64_t> FramesToRead(int64_t frames, int64_t sample, int64_t keepFrame);
  // The advice over the frames added; summary.source is left to the caller.
  Advice Finish();

  // For the picture: the frame options.keepFrame (its 4:4:4 when known), if
  // it came, and the comparison that rebuilds it under a setting of a spread.
  bool HasPictureFrame() const;
  const Planes& Kept420() const;
  const Planes& KeptTruth() const;
  SettingComparison& Comparison(bool interlacedSpread);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The estimate of a whole 4:2:0 stream whose header has been read, for any
// caller: false with a message when it holds no complete frame or cannot be
// read. A last frame cut short is left out (advice->summary.lastIncomplete).
bool EstimateStream(const EstimateOptions& options, FrameReader* frames,
                    const host::PluginHost& plugin, Advice* advice, std::string* error);

// What the estimate takes at its peak for a stream of this format, in bytes:
// with the 4:4:4 each frame was made from (`truth`), with the picture's
// frames kept. Checked before the run.
int64_t EstimateMemoryBytes(const Y4mFormat& stream, bool truth, bool picture);

}  // namespace quorvel::cli
