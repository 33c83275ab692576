/*
 * Reads frames one by one into a single reused buffer, so `each` must copy whatever it keeps past
 * its call.
 */
#include "cli/estimate/frame_reader.h"

namespace quorvel::cli {

bool ReadCompleteFrames(FrameReader* frames,
                        const std::function<bool(int64_t n, const Planes&, std::string*)>& each,
                        StreamEnd* end, std::string* error) {
  Planes frame;
  for (;;) {
    const Y4mReader::Result r = frames->Next(&frame, error);
    if (r == Y4mReader::Result::kEnd) return true;
    if (r == Y4mReader::Result::kError) {
      // A cut-short frame is forgiven only after a complete one; its message then moves to
      // `lastIncomplete`.
      if (!frames->EndedInsideFrame() || end->frames == 0) return false;
      end->lastIncomplete = *error;
      error->clear();
      return true;
    }
    if (!each(end->frames, frame, error)) return false;
    ++end->frames;
  }
}

}  // namespace quorvel::cli
