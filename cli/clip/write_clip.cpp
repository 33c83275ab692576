/*
 * Draws and writes one frame at a time, reusing the same planes, and commits the output only after
 * every write has succeeded.
 */
#include "cli/clip/write_clip.h"

#include <cerrno>

#include "cli/stream/output_file.h"

namespace quorvel::cli {

bool WriteClip(const std::string& path, const Y4mFormat& format, int64_t frames,
               const DrawFrame& draw, std::string* error) {
  OutputFile output;
  if (!output.Open(path, error)) return false;
  Y4mWriter writer(output.Stream());
  Planes frame;
  ResizePlanes(format, &frame);
  bool ok = writer.WriteHeader(format);
  for (int64_t n = 0; ok && n < frames; ++n) {
    draw(n, &frame);
    ok = writer.WriteFrame(frame);
  }
  // errno is read straight after the failed write, before another call can change it.
  if (!ok) {
    *error = WriteErrorMessage(errno);
    return false;
  }
  return output.Commit(error);
}

}  // namespace quorvel::cli
