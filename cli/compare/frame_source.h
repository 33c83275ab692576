// Frames for `quorvel compare`: the built-in clip, or a YUV4MPEG2 stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/stream/input_file.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

class FrameSource {
 public:
  // The built-in clip.
  explicit FrameSource(bool interlaced);
  FrameSource();

  // A stream ("-": standard input), up to its header. False with a message;
  // `name` starts the messages about its contents.
  bool Open(const std::string& path, const std::string& name, std::string* error);

  const Y4mFormat& Format() const { return format_; }

  // The number of frames, when it can be known before reading them (the
  // built-in clip, a regular file whose FRAME lines carry no parameters);
  // 0 otherwise (a pipe).
  int64_t KnownFrames() const { return knownFrames_; }

  // kFrame with the next frame in *frame, kEnd, or kError with a message.
  Y4mReader::Result Next(Planes* frame, std::string* error);

 private:
  bool builtIn_ = false, interlaced_ = false;
  int64_t next_ = 0, knownFrames_ = 0;
  Y4mFormat format_;
  InputFile in_;
  std::unique_ptr<Y4mReader> reader_;  // reads in_, so goes first
};

}  // namespace quorvel::cli
