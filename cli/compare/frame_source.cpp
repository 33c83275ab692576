#include "cli/compare/frame_source.h"

#include "cli/clip/synthetic_clip.h"

namespace quorvel::cli {

FrameSource::FrameSource(bool interlaced)
    : builtIn_(true), interlaced_(interlaced), format_(SyntheticClipFormat(interlaced)) {}

FrameSource::FrameSource() = default;

bool FrameSource::Open(const std::string& path, const std::string& name, std::string* error) {
  in_ = OpenInput(path, error);
  if (!in_) return false;
  reader_ = std::make_unique<Y4mReader>(in_.get());
  if (reader_->ReadHeader(&format_, error)) return true;
  *error = name + ": " + *error;
  return false;
}

Y4mReader::Result FrameSource::Next(Planes* frame, std::string* error) {
  if (!builtIn_) return reader_->ReadFrame(frame, error);
  if (next_ >= kClipFrames) return Y4mReader::Result::kEnd;
  RenderSyntheticFrame(next_++, interlaced_, frame);
  return Y4mReader::Result::kFrame;
}

}  // namespace quorvel::cli
