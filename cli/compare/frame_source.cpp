#include "cli/compare/frame_source.h"

#include <sys/stat.h>

#include <cstdio>

#include "cli/clip/synthetic_clip.h"
#include "cli/language/translate.h"
#include "cli/media/frame_seeker.h"

namespace quorvel::cli {
namespace {

// The size of the regular file `in` reads, or -1 (a pipe, a device).
int64_t RegularFileSize(std::FILE* in) {
#ifdef _WIN32
  struct _stat64 st;
  if (_fstat64(_fileno(in), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG) return st.st_size;
#else
  struct stat st;
  if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode)) return int64_t(st.st_size);
#endif
  return -1;
}

}  // namespace

FrameSource::FrameSource(bool interlaced)
    : builtIn_(true), interlaced_(interlaced), framesAtMost_(kClipFrames),
      name_(Tr("the built-in clip")), format_(SyntheticClipFormat(interlaced)) {}

FrameSource::FrameSource() = default;

bool FrameSource::Open(const std::string& path, const std::string& name, std::string* error,
                       const MediaOptions& media) {
  name_ = name;
  path_ = path;
  media_ = media;
  in_ = OpenInput(path, error, media, &facts_);
  if (!in_) return false;
  reader_ = std::make_unique<Y4mReader>(in_.get());
  if (!reader_->ReadHeader(&format_, error)) {
    *error = name + ": " + InputFailure(in_, *error);
    return false;
  }
  // The stream's own facts where ffmpeg's YUV4MPEG2 header loses them: the
  // field order, and the siting, which its tags give at 8 bits only.
  if (facts_.index >= 0) {
    if (facts_.interlace != '?') format_.interlace = facts_.interlace;
    if (!SitingTag(facts_.chromaLocation).empty())
      format_.colorTag = SitingTag(facts_.chromaLocation);
    return true;
  }
  const int64_t size = RegularFileSize(in_.get());
  const long header = std::ftell(in_.get());
  if (size >= 0 && header > 0)
    framesAtMost_ = (size - header) / (FrameBytes(format_) + 6);  // "FRAME\n"
  return true;
}

bool FrameSource::LengthForSeeking(int64_t* frames) {
  if (seekLength_ < 0) {
    std::string error;
    int64_t n = 0;
    const bool counted = facts_.index >= 0 && CanSeek(facts_) &&
                         CountFrames(media_.tools, path_, facts_, &n, &error) && n > 0;
    seekLength_ = counted ? n : 0;
  }
  *frames = seekLength_;
  return seekLength_ > 0;
}

bool FrameSource::ReadBySeeking(
    const std::vector<int64_t>& frames,
    const std::function<bool(int64_t n, const Planes&, std::string*)>& each, std::string* error) {
  if (ReadFramesBySeeking(media_.tools, path_, facts_, frames, each, error)) return true;
  *error = name_ + ": " + *error;
  return false;
}

bool ReadFramesFor(FrameSource* source,
                   const std::function<bool(int64_t frames, std::vector<int64_t>* toAdd)>& plan,
                   const std::function<bool(int64_t n, const Planes&, std::string*)>& each,
                   StreamEnd* end, std::string* error) {
  int64_t length = 0;
  std::vector<int64_t> toAdd;
  if (!source->LengthForSeeking(&length) || !plan(length, &toAdd))
    return ReadCompleteFrames(source, each, end, error);
  end->frames = length;
  return source->ReadBySeeking(toAdd, each, error);
}

Y4mReader::Result FrameSource::Next(Planes* frame, std::string* error) {
  if (builtIn_) {
    if (next_ >= kClipFrames) return Y4mReader::Result::kEnd;
    RenderSyntheticFrame(next_++, interlaced_, frame);
    return Y4mReader::Result::kFrame;
  }
  Y4mReader::Result r = reader_->ReadFrame(frame, error);
  if (r == Y4mReader::Result::kEnd && !InputEndedWell(in_, error)) r = Y4mReader::Result::kError;
  if (r == Y4mReader::Result::kError) *error = name_ + ": " + InputFailure(in_, *error);
  return r;
}

}  // namespace quorvel::cli
