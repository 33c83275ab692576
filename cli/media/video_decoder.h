// A video file decoded by ffmpeg into the YUV4MPEG2 stream the commands read:
// 4:2:0 at the stream's own depth, its samples as decoded (no change of range
// or siting on the way, nor of size: a frame of another size than the first
// fails the decoding there), every decoded frame once and in order.
#pragma once

#include <string>

#include "cli/media/child_process.h"
#include "cli/media/ffmpeg_tools.h"
#include "cli/media/stream_facts.h"

namespace quorvel::cli {

// False with a plain message when the stream is not 4:2:0 YCbCr (nor,
// with `take444`, 4:4:4) at a depth the YUV4MPEG2 stream can carry.
bool CheckDecodable(const std::string& path, const StreamFacts& facts, bool take444,
                    std::string* error);

// ffmpeg's arguments that decode the stream `facts` describes from `path`
// to YUV4MPEG2 on its standard output: each decoded frame once, or with
// `keepTiming` where its frames do not come at its stated rate
// (UnevenlyTimed), repeated or dropped to that rate as the frames' times say.
std::vector<std::string> DecodeArguments(const std::string& path, const StreamFacts& facts,
                                         bool keepTiming = false);

// Starts ffmpeg on it; the stream is then child->Stream().
bool StartDecoder(const FfmpegTools& tools, const std::string& path, const StreamFacts& facts,
                  bool keepTiming, ChildProcess* child, std::string* error);

}  // namespace quorvel::cli
