// The filter's output: a YUV4MPEG2 stream written as every output is
// (output_file.h), or, where OUTPUT's extension names a container, the same
// stream handed to ffmpeg, which writes the container into the output's
// temporary file; the file takes its name only once ffmpeg has ended well
// and the file reads back with every frame (ffmpeg ends well even when a
// full disk or a file-size limit cut the file short).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/media/child_process.h"
#include "cli/media/ffmpeg_tools.h"
#include "cli/media/video_encoder.h"
#include "cli/stream/output_file.h"

namespace quorvel::cli {

class VideoOutput {
 public:
  // Opens `path` beside its final name; with a container, first checks that
  // `job` can be written in it and that `tools` has the ffmpeg that writes
  // it and the ffprobe that reads it back. False with a message. Opened
  // before anything long is done, so that an output that cannot be written
  // stops the run at once.
  bool Open(const std::string& path, const FfmpegTools& tools, const EncodeJob& job,
            std::string* error);
  // With a container, starts the ffmpeg Open found with `job` (its container
  // and write path are filled in here); else nothing. False with a message,
  // the output discarded.
  bool Start(EncodeJob job, std::string* error);
  // Where the YUV4MPEG2 stream goes.
  std::FILE* Stream() const { return encoder_ ? encoder_->Stream() : file_.Stream(); }
  // ffmpeg, if any, finishes, and the file it wrote aside must read back
  // with a video packet for each of the `frames` written to Stream() (at
  // least one where --encode may change the frames); then the file takes
  // its name. False with a message, the output discarded.
  bool Commit(int64_t frames, std::string* error);
  // ffmpeg, if any, is killed first, then the temporary file removed.
  void Discard();
  // Why writing the stream failed: ffmpeg's reason when it stopped reading.
  std::string WriteFailure(int err);
  std::string Name() const { return file_.Name(); }
  std::string LeftAsItWas() const { return file_.LeftAsItWas(); }

 private:
  // Whether the file ffmpeg wrote holds the `frames` it was given. False
  // with a message saying what it holds.
  bool ReadsBackWhole(int64_t frames, std::string* error) const;

  OutputFile file_;
  std::string container_;  // "" for a YUV4MPEG2 stream
  FfmpegTools tools_;
  bool everyFrame_ = true;  // KeepsEveryFrame(job)
  std::unique_ptr<ChildProcess> encoder_;
};

}  // namespace quorvel::cli
