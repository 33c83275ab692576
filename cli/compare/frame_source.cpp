#include "cli/compare/frame_source.h"

#include <sys/stat.h>

#include <cstdio>

#include "cli/clip/synthetic_clip.h"
#include "cli/language/translate.h"
#include "cli/media/frame_seeker.h"
#include "cli/media/stream_start.h"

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

int64_t Tell(std::FILE* in) {
#ifdef _WIN32
  return _ftelli64(in);
#else
  return int64_t(ftello(in));
#endif
}

bool SeekTo(std::FILE* in, int64_t offset) {
#ifdef _WIN32
  return _fseeki64(in, offset, SEEK_SET) == 0;
#else
  return fseeko(in, off_t(offset), SEEK_SET) == 0;
#endif
}

// Where each frame of a YUV4MPEG2 file starts, read from its FRAME lines
// alone, from `start` (just after the header) to the end of the file of
// `size` bytes. False when the file does not end on a whole frame or a FRAME
// line is not one: such a file is read in turn, where the reader says what
// is wrong with it. The file is left at `start`.
bool IndexY4mFrames(std::FILE* in, int64_t start, int64_t size, int64_t frameBytes,
                    std::vector<int64_t>* offsets) {
  constexpr int64_t kLongestFrameLine = 1 << 16;
  bool whole = true;
  for (int64_t at = start; whole && at < size;) {
    int64_t line = 0;
    char head[6] = {};
    for (int c = 0; c != '\n'; ++line) {
      c = std::getc(in);
      if (c == EOF || line >= kLongestFrameLine) {
        SeekTo(in, start);
        return false;
      }
      if (line < 6) head[line] = char(c);
    }
    whole = std::string(head, 5) == "FRAME" && (head[5] == ' ' || head[5] == '\n') &&
            at + line + frameBytes <= size;
    offsets->push_back(at);
    at += line + frameBytes;
    if (whole && !SeekTo(in, at)) return false;
  }
  return SeekTo(in, start) && whole;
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
  // field order, and the 4:2:0 siting, which its tags give at 8 bits only.
  if (facts_.index >= 0) {
    if (facts_.interlace != '?') format_.interlace = facts_.interlace;
    if (!format_.chroma444 && !SitingTag(facts_.chromaLocation).empty())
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
    bool counted = false;
    if (facts_.index >= 0) {
      counted =
          PlanSeeking(media_.tools, path_, &facts_, &seekPlan_, &error) && seekPlan_.frames > 0;
      n = seekPlan_.frames;
    } else {
      // A YUV4MPEG2 file: its frames found from their FRAME lines, before any is read.
      const int64_t size = builtIn_ || !reader_ ? -1 : RegularFileSize(in_.get());
      const int64_t start = size < 0 || reader_->FramesRead() > 0 ? -1 : Tell(in_.get());
      counted =
          start > 0 && IndexY4mFrames(in_.get(), start, size, FrameBytes(format_), &frameOffsets_);
      if (!counted) frameOffsets_.clear();
      n = int64_t(frameOffsets_.size());
    }
    seekLength_ = counted ? n : 0;
  }
  *frames = seekLength_;
  return seekLength_ > 0;
}

bool FrameSource::ReadBySeeking(
    const std::vector<int64_t>& frames,
    const std::function<bool(int64_t n, const Planes&, std::string*)>& each, std::string* error) {
  if (facts_.index < 0) {
    Planes frame;
    for (int64_t n : frames) {
      if (n < 0 || n >= int64_t(frameOffsets_.size()) || !SeekTo(in_.get(), frameOffsets_[n])) {
        *error = name_ + ": " + Tr("frame %1$d could not be read", n);
        return false;
      }
      if (Next(&frame, error) != Y4mReader::Result::kFrame) {
        if (error->empty()) *error = name_ + ": " + Tr("frame %1$d could not be read", n);
        return false;
      }
      if (!each(n, frame, error)) return false;
    }
    return true;
  }
  // A frame sought into a part of another size comes at its own size.
  auto sized = [&](int64_t n, const Planes& frame, std::string* e) {
    if (frame.width == format_.width && frame.height == format_.height) return each(n, frame, e);
    *e =
        Tr("the picture size changes part-way (frame %1$d is %2$dx%3$d, the first %4$dx%5$d); "
           "frames are never rescaled",
           n, frame.width, frame.height, format_.width, format_.height);
    return false;
  };
  if (ReadFramesBySeeking(media_.tools, path_, facts_, seekPlan_, frames, sized, error))
    return true;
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
  // ffmpeg writes whole frames: where its stream ends inside one, ffmpeg
  // failed there, and the stream was not cut short.
  std::string reason;
  if (r == Y4mReader::Result::kError && reader_->EndedInsideFrame() &&
      !InputEndedWell(in_, &reason))
    decoderFailed_ = true;
  if (r == Y4mReader::Result::kEnd && !InputEndedWell(in_, error)) r = Y4mReader::Result::kError;
  if (r == Y4mReader::Result::kError) *error = name_ + ": " + InputFailure(in_, *error);
  return r;
}

}  // namespace quorvel::cli
