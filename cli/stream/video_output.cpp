/*
 * Sends the stream either straight into the output file or through an ffmpeg child, as the
 * container found for the path decides. Open settles the route in container_, Start launches the
 * encoder on the file's program path, and Commit and Discard both end the encoder before they
 * touch the file.
 */
#include "cli/stream/video_output.h"
#include "cli/language/translate.h"

namespace quorvel::cli {

bool VideoOutput::Open(const std::string& path, const EncodeJob& job, std::string* error) {
  container_ = ContainerFor(path);
  if (container_.empty()) return file_.Open(path, error);
  EncodeJob check = job;
  check.container = container_;
  if (!CheckEncodable(check, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return file_.OpenForProgram(path, error);
}

bool VideoOutput::Start(const FfmpegTools& tools, EncodeJob job, std::string* error) {
  if (container_.empty()) return true;
  job.container = container_;
  job.writePath = file_.ProgramPath();
  encoder_ = std::make_unique<ChildProcess>();
  bool notFound = false;
  if (!encoder_->Start(tools.Program("ffmpeg"), EncodeArguments(job), ChildProcess::Pipe::kItsInput,
                       &notFound, error)) {
    if (notFound) *error = tools.MissingMessage("ffmpeg");
    Discard();
    return false;
  }
  std::setvbuf(encoder_->Stream(), nullptr, _IOFBF, size_t{1} << 20);
  return true;
}

bool VideoOutput::Commit(std::string* error) {
  if (encoder_) {
    // Flushed first, so that the last buffered samples are handed over before Finish. The result
    // is only kept here: Finish has to run even after a failed flush.
    const bool flushed = std::fflush(encoder_->Stream()) == 0;
    if (!encoder_->Finish() || !flushed) {
      *error =
          Tr("ffmpeg could not write %1$s: %2$s (--encode chooses other codecs, such as "
             "--encode \"-c:a aac\")",
             Name(), LastErrorLine(encoder_->ErrorOutput()));
      Discard();
      return false;
    }
  }
  return file_.Commit(error);
}

void VideoOutput::Discard() {
  if (encoder_) encoder_->Kill();
  file_.Discard();
}

std::string VideoOutput::WriteFailure(int err) {
  if (!encoder_) return WriteErrorMessage(err);
  // Without an encoder the error number explains the failure; with one, its own last error line
  // does.
  encoder_->Kill();
  const std::string reason = LastErrorLine(encoder_->ErrorOutput());
  return reason.empty() ? Tr("ffmpeg stopped writing %1$s", Name())
                        : Tr("ffmpeg stopped writing %1$s: %2$s", Name(), reason);
}

}  // namespace quorvel::cli
