// Frames for `quorvel compare`: the built-in clip, or a YUV4MPEG2 stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/estimate/frame_reader.h"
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
  bool Open(const std::string& path, const std::string& name, std::string* error);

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
  bool EndedInsideFrame() const override { return reader_ && reader_->EndedInsideFrame(); }

 private:
  bool builtIn_ = false, interlaced_ = false;
  int64_t next_ = 0, framesAtMost_ = 0;
  std::string name_;
  Y4mFormat format_;
  InputFile in_;
  std::unique_ptr<Y4mReader> reader_;  // reads in_, so goes first
};

}  // namespace quorvel::cli
