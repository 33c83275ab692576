// Frames for `quorvel compare`: the built-in clip, a YUV4MPEG2 stream, or a
// video file ffmpeg decodes, whose chosen frames may also be sought.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/estimate/frame_reader.h"
#include "cli/media/frame_seeker.h"
#include "cli/media/stream_facts.h"
#include "cli/stream/input_file.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

class FrameSource : public FrameReader {
 public:
  // The built-in clip.
  explicit FrameSource(bool interlaced);
  FrameSource();

  // A stream ("-": standard input), up to its header. False with a message;
  // `name` starts every message about its contents.
  bool Open(const std::string& path, const std::string& name, std::string* error,
            const MediaOptions& media = MediaOptions());

  // A file ffmpeg reads: what it says of itself (index -1 otherwise).
  const StreamFacts& Facts() const { return facts_; }
  // Its exact length, when its frames can be sought (a video file of
  // constant frame rate, a YUV4MPEG2 file that ends on a whole frame): true
  // with *frames; false when they must be read in turn. Counted once, however
  // often asked; first asked before any frame is read.
  bool LengthForSeeking(int64_t* frames);
  // Frame n of each n in `frames` (ascending), by seeking, to `each`.
  bool ReadBySeeking(const std::vector<int64_t>& frames,
                     const std::function<bool(int64_t n, const Planes&, std::string*)>& each,
                     std::string* error);

  const Y4mFormat& Format() const override { return format_; }
  const std::string& Name() const { return name_; }

  // The most frames there can be, when known before reading them (the
  // built-in clip, a regular file: its size over the size of a frame with
  // the shortest FRAME line); 0 otherwise (a pipe). Only for refusing a
  // frame past the end before the run: which frames are scored never
  // depends on it, so a file and a pipe give the same table.
  int64_t FramesAtMost() const { return framesAtMost_; }

  // kFrame with the next frame in *frame, kEnd, or kError with a message
  // that starts with the name.
  Y4mReader::Result Next(Planes* frame, std::string* error) override;
  // Not where ffmpeg failed inside the frame: that is its error.
  bool EndedInsideFrame() const override {
    return reader_ && reader_->EndedInsideFrame() && !decoderFailed_;
  }

 private:
  bool builtIn_ = false, interlaced_ = false, decoderFailed_ = false;
  int64_t next_ = 0, framesAtMost_ = 0;
  int64_t seekLength_ = -1;  // LengthForSeeking's answer once asked (0: none)
  SeekPlan seekPlan_;        // a video file's, once LengthForSeeking has asked
  std::string name_, path_;
  MediaOptions media_;
  StreamFacts facts_;
  Y4mFormat format_;
  InputFile in_;
  std::unique_ptr<Y4mReader> reader_;  // reads in_, so goes first
  std::vector<int64_t> frameOffsets_;  // a YUV4MPEG2 file's frames, once found
};

// The frames a scorer needs from `source`, each to `each`: where the source
// is a file whose frames can be sought and `plan`, given its length, lists
// the frames to add, those alone, by seeking (end->frames: the length); else
// every complete frame in turn, as ReadCompleteFrames hands them.
bool ReadFramesFor(FrameSource* source,
                   const std::function<bool(int64_t frames, std::vector<int64_t>* toAdd)>& plan,
                   const std::function<bool(int64_t n, const Planes&, std::string*)>& each,
                   StreamEnd* end, std::string* error);

}  // namespace quorvel::cli
