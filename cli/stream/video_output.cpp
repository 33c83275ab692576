/*
 * Sends the output stream either straight to an output file or through an ffmpeg child that writes
 * a container, depending on whether container_ is empty. Open settles container_ and checks the
 * job and programs, Start launches the child, the caller writes to Stream(), and Commit or Discard
 * ends the run. With a container, Start must come before Stream() is used, since until encoder_ is
 * set Stream() gives the file's own stream.
 */
#include "cli/stream/video_output.h"
#include "cli/language/translate.h"

namespace quorvel::cli {

bool VideoOutput::Open(const std::string& path, const FfmpegTools& tools, const EncodeJob& job,
                       std::string* error) {
  container_ = ContainerFor(path);
  if (container_.empty()) return file_.Open(path, error);
  EncodeJob check = job;
  check.container = container_;
  if (!CheckEncodable(check, error)) {
    *error = path + ": " + *error;
    return false;
  }
  if (!file_.OpenForProgram(path, error)) return false;
  // ffmpeg writes the file, ffprobe reads it back: both must be there
  // before anything long is done.
  tools_ = tools;
  for (const char* program : {"ffmpeg", "ffprobe"}) {
    // ffprobe is needed only when the file is written aside, the same condition under which Commit
    // reads it back.
    if (std::string(program) == "ffprobe" && !file_.WritesAside()) continue;
    bool notFound = false;
    std::string version;
    if (!RunForOutput(tools.Program(program), {"-version"}, &version, &notFound, error)) {
      if (notFound) *error = tools.MissingMessage(program);
      Discard();
      return false;
    }
  }
  return true;
}

bool VideoOutput::Start(EncodeJob job, std::string* error) {
  if (container_.empty()) return true;
  everyFrame_ = KeepsEveryFrame(job);
  bool notFound = false;
  job.container = container_;
  job.writePath = file_.ProgramPath();
  encoder_ = std::make_unique<ChildProcess>();
  if (!encoder_->Start(tools_.Program("ffmpeg"), EncodeArguments(job),
                       ChildProcess::Pipe::kItsInput, &notFound, error)) {
    if (notFound) *error = tools_.MissingMessage("ffmpeg");
    Discard();
    return false;
  }
  // setvbuf must come before the first write to the stream. The 1 MiB buffer gathers small writes
  // into fewer pipe writes.
  std::setvbuf(encoder_->Stream(), nullptr, _IOFBF, size_t{1} << 20);
  return true;
}

bool VideoOutput::Commit(int64_t frames, std::string* error) {
  if (encoder_) {
    const bool flushed = std::fflush(encoder_->Stream()) == 0;
    // Finish is called even when the flush failed, so the child has ended before its error output
    // is read.
    if (!encoder_->Finish() || !flushed) {
      *error =
          Tr("ffmpeg could not write %1$s: %2$s (--encode chooses other codecs, such as "
             "--encode \"-c:a aac\")",
             Name(), LastErrorLine(encoder_->ErrorOutput()));
      Discard();
      return false;
    }
    if (file_.WritesAside() && !ReadsBackWhole(frames, error)) {
      Discard();
      return false;
    }
  }
  return file_.Commit(error);
}

bool VideoOutput::ReadsBackWhole(int64_t frames, std::string* error) const {
  int64_t packets = 0;
  bool notFound = false;
  std::string reason;
  if (!CountVideoPackets(tools_, file_.ProgramPath(), &packets, &notFound, &reason)) {
    *error = notFound ? tools_.MissingMessage("ffprobe")
                      : Tr("the file ffmpeg wrote for %1$s does not read back: %2$s (the disk "
                           "may be full, or a file-size limit reached)",
                           Name(), reason);
    return false;
  }
  // With everyFrame_, 99 packets for 100 frames fail and 101 pass; otherwise one packet is enough.
  if (everyFrame_ ? packets >= frames : packets > 0) return true;
  *error =
      TrN("the file ffmpeg wrote for %1$s holds %2$d of %3$d frame (the disk may be full, or a "
          "file-size limit reached)",
          "the file ffmpeg wrote for %1$s holds %2$d of %3$d frames (the disk may be full, or a "
          "file-size limit reached)",
          frames, Name(), packets, frames);
  return false;
}

void VideoOutput::Discard() {
  if (encoder_) encoder_->Kill();
  file_.Discard();
}

std::string VideoOutput::WriteFailure(int err) {
  if (!encoder_) return WriteErrorMessage(err);
  // err is not used here: a broken pipe says only that the reader went away, while the child's
  // last error line says why.
  encoder_->Kill();
  const std::string reason = LastErrorLine(encoder_->ErrorOutput());
  return reason.empty() ? Tr("ffmpeg stopped writing %1$s", Name())
                        : Tr("ffmpeg stopped writing %1$s: %2$s", Name(), reason);
}

}  // namespace quorvel::cli
