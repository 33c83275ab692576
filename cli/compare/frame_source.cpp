#include "cli/compare/frame_source.h"

#include <cstdio>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cli/clip/synthetic_clip.h"

namespace quorvel::cli {

FrameSource::FrameSource(bool interlaced)
    : builtIn_(true), interlaced_(interlaced), knownFrames_(kClipFrames),
      format_(SyntheticClipFormat(interlaced)) {}

FrameSource::FrameSource() = default;

bool FrameSource::Open(const std::string& path, const std::string& name, std::string* error) {
  in_ = OpenInput(path, error);
  if (!in_) return false;
  reader_ = std::make_unique<Y4mReader>(in_.get());
  if (!reader_->ReadHeader(&format_, error)) {
    *error = name + ": " + *error;
    return false;
  }
#ifndef _WIN32  // (there a file's size may not fit stat's; the length stays unknown)
  struct stat st;
  const long header = std::ftell(in_.get());
  if (fstat(fileno(in_.get()), &st) == 0 && S_ISREG(st.st_mode) && header > 0)
    knownFrames_ = (int64_t(st.st_size) - header) / (FrameBytes(format_) + 6);  // "FRAME\n"
#endif
  return true;
}

Y4mReader::Result FrameSource::Next(Planes* frame, std::string* error) {
  if (!builtIn_) return reader_->ReadFrame(frame, error);
  if (next_ >= kClipFrames) return Y4mReader::Result::kEnd;
  RenderSyntheticFrame(next_++, interlaced_, frame);
  return Y4mReader::Result::kFrame;
}

}  // namespace quorvel::cli
