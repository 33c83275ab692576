// ffmpeg's plain conversion of a 4:2:0 YUV4MPEG2 file to 4:4:4, as users
// make it: `ffmpeg -i IN -vf format=yuv444p OUT` (yuv444p10le and so on above
// 8 bits, to keep the depth), nothing else asked of its scaler.
#pragma once

#include <string>

namespace quorvel::quality {

// Runs `ffmpeg` (a path, or a name looked up on PATH); false with a message
// unless it ran and exited 0.
bool FfmpegTo444(const std::string& ffmpeg, const std::string& in420, const std::string& out444,
                 int bitDepth, std::string* error);

}  // namespace quorvel::quality
