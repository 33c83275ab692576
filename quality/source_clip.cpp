/*
 * Gives out 4:4:4 frames one by one, either drawn on demand or read from a stream. An empty path
 * marks the built-in clip, which needs no Open; a file has to be opened before its format or
 * frames are used. Rewind brings both kinds back to the first frame.
 */
#include "quality/source_clip.h"

#include "cli/clip/synthetic_clip.h"

namespace quorvel::quality {

using cli::Y4mReader;

SourceClip::SourceClip(bool interlaced, int bitDepth)
    : name_("the built-in clip"), interlaced_(interlaced),
      format_(cli::SyntheticClipFormat(interlaced, bitDepth)) {}

SourceClip::SourceClip(std::string path) : path_(std::move(path)) {
  // "clips/a.y4m" is named "a.y4m" in messages.
  const size_t slash = path_.rfind('/');
  name_ =
      path_ == "-" || slash == std::string::npos ? cli::InputName(path_) : path_.substr(slash + 1);
}

bool SourceClip::Open(std::string* error) {
  if (BuiltIn()) return true;
  in_ = cli::OpenInput(path_, error);
  if (!in_) return false;
  reader_ = std::make_unique<Y4mReader>(in_.get());
  if (!reader_->ReadHeader(&format_, error)) {
    *error = name_ + ": " + *error;
    return false;
  }
  if (!format_.chroma444) {
    *error = name_ +
             ": the stream is 4:2:0; the check needs the 4:4:4 original (C444, "
             "C444p9 .. C444p16) to subsample and score against";
    return false;
  }
  return true;
}

bool SourceClip::Rewind(std::string* error) {
  next_ = 0;
  // Nothing read since the header: standard input works too.
  if (BuiltIn() || (reader_ && reader_->FramesRead() == 0)) return true;
  // The reader goes before the input it reads from. Open then reads the header afresh and checks
  // again that the file is 4:4:4.
  reader_.reset();
  in_.reset();
  return Open(error);
}

Y4mReader::Result SourceClip::Next(cli::Planes* frame, std::string* error) {
  if (!BuiltIn()) {
    const Y4mReader::Result r = reader_->ReadFrame(frame, error);
    if (r == Y4mReader::Result::kError) *error = name_ + ": " + *error;
    return r;
  }
  // Past the last frame next_ stays put, so further calls keep returning kEnd until Rewind.
  if (next_ >= cli::kClipFrames) return Y4mReader::Result::kEnd;
  cli::RenderSyntheticFrame(next_++, interlaced_, frame, format_.bitDepth);
  return Y4mReader::Result::kFrame;
}

}  // namespace quorvel::quality
