// Frames of a stream read once, in order, as the estimate and the comparison
// take them: a file, a pipe, the built-in clip, a decoder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/stream/y4m.h"

namespace quorvel::cli {

class FrameReader {
 public:
  virtual ~FrameReader() = default;
  virtual const Y4mFormat& Format() const = 0;
  // kFrame with the next frame in *frame, kEnd, or kError with a message.
  virtual Y4mReader::Result Next(Planes* frame, std::string* error) = 0;
  // After kError: whether the stream simply ended inside its last frame.
  virtual bool EndedInsideFrame() const = 0;
};

// How a stream read to its end ended.
struct StreamEnd {
  int64_t frames = 0;          // complete frames read
  std::string lastIncomplete;  // why the last frame was not whole ("" when it was)
};

// Hands every complete frame of `frames`, from 0 in order, to `each`, which
// may stop the run with false and a message. A last frame cut short by the
// stream's end is not an error: the frames before it count, and *end says
// why the last one did not. False with a message on any other error, or
// when `each` stops.
bool ReadCompleteFrames(FrameReader* frames,
                        const std::function<bool(int64_t n, const Planes&, std::string*)>& each,
                        StreamEnd* end, std::string* error);

}  // namespace quorvel::cli
