// Writes a synthetic clip as a YUV4MPEG2 stream: the one loop behind
// make_test_clip and `quorvel compare --write-clip`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/stream/y4m.h"

namespace quorvel::cli {

// Draws frame `n` into planes sized for the clip's format.
using DrawFrame = std::function<void(int64_t n, Planes* frame)>;

// `frames` frames to `path` ("-": standard output), written aside and renamed
// into place (output_file.h). False with a message.
bool WriteClip(const std::string& path, const Y4mFormat& format, int64_t frames,
               const DrawFrame& draw, std::string* error);

}  // namespace quorvel::cli
