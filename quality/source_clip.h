// The 4:4:4 material the quality check runs on: a version of the built-in
// clip, or a YUV4MPEG2 file, read from its first frame as often as asked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/stream/input_file.h"
#include "cli/stream/y4m.h"

namespace quorvel::quality {

class SourceClip {
 public:
  // The built-in clip of `quorvel compare`, drawn at `bitDepth` bits.
  SourceClip(bool interlaced, int bitDepth);
  // A file; Open reads its header.
  explicit SourceClip(std::string path);

  // False with a message when the file cannot be read or is not 4:4:4.
  bool Open(std::string* error);
  // Back to the first frame (opens a file again unless no frame was read).
  bool Rewind(std::string* error);
  // kFrame with the next frame in *frame, kEnd, or kError with a message.
  cli::Y4mReader::Result Next(cli::Planes* frame, std::string* error);

  const cli::Y4mFormat& Format() const { return format_; }
  // "the built-in clip" or the file's name, for messages.
  const std::string& Name() const { return name_; }
  bool BuiltIn() const { return path_.empty(); }

 private:
  std::string path_, name_;
  bool interlaced_ = false;
  int64_t next_ = 0;
  cli::Y4mFormat format_;
  cli::InputFile in_;
  std::unique_ptr<cli::Y4mReader> reader_;  // reads in_, so goes after it
};

}  // namespace quorvel::quality
