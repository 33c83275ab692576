// The two ways `quorvel compare` scores a stream, behind one face: exact,
// against the 4:4:4 source; or estimated from the 4:2:0 alone (with the true
// gains beside when the 4:4:4 is known). Both take the frames one at a time
// and return the same kind of result for the one report and picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/estimate/advice.h"
#include "cli/estimate/estimate.h"
#include "cli/scoring/setting_scores.h"
#include "cli/stream/output_file.h"
#include "cli/stream/y4m.h"
#include "host/plugin_host.h"

namespace quorvel::cli {

// The frame the picture shows: its 4:2:0, its 4:4:4 when known, and what
// rebuilds it under a setting.
struct PictureFrame {
  const Planes* frame420 = nullptr;                        // null: the frame never came
  const Planes* source = nullptr;                          // null: not known
  SettingComparison* comparisons[2] = {nullptr, nullptr};  // per spread
};

class Scorer {
 public:
  virtual ~Scorer() = default;
  // Frame `n` (from 0, in order) of the source; `original` its 4:4:4 when
  // given apart (--original). False with a message stops the run.
  virtual bool Add(int64_t n, const Planes& frame, const Planes* original, std::string* error) = 0;
  // The result over the frames added; summary.source and the stream's end
  // are left to the caller.
  virtual Advice Finish() = 0;
  virtual PictureFrame Picture() = 0;
  // For a source whose frames can be sought and which is `frames` long:
  // true with the frames to add (ascending), when those alone give the
  // result every frame added in turn gives; false when every frame is needed.
  virtual bool FramesToSeek(int64_t frames, std::vector<int64_t>* toAdd) {
    (void)frames;
    (void)toAdd;
    return false;
  }
};

// Exact: each 4:4:4 frame subsampled (whole or by fields, as `interlaced`
// says), rebuilt under every setting and measured against itself. `writer420`
// (or null) takes each 4:2:0 frame made.
std::unique_ptr<Scorer> MakeExactScorer(const host::PluginHost& plugin, const Y4mFormat& source,
                                        bool interlaced, int64_t pictureFrame, Y4mWriter* writer420,
                                        const std::string& name420);

// Estimated: a 4:2:0 source as it is (`original`: whether each frame comes
// with its 4:4:4), or a 4:4:4 source made 4:2:0 first (whole or by fields, as
// `interlaced` says) with itself as the truth.
struct EstimateScorerOptions {
  char scan = 0;  // --progressive / --interlaced on a 4:2:0 source
  int64_t sample = kDefaultSample;
  int64_t pictureFrame = -1;
  bool original = false;
  bool interlaced = false;
};
std::unique_ptr<Scorer> MakeEstimateScorer(const host::PluginHost& plugin, const Y4mFormat& source,
                                           const EstimateScorerOptions& options);

// The 4:2:0 stream made from a 4:4:4 source, as --write-420 writes it and
// --blind scores it: the source's header with 4:2:0 chroma sited as the
// subsampler sites it, its I tag saying how it was made (by fields or whole).
Y4mFormat Format420(const Y4mFormat& source, bool interlaced);

}  // namespace quorvel::cli
