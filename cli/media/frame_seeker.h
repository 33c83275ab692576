// Chosen frames of a video file, each found by seeking rather than by
// decoding the file from its start: what lets compare advise on an hour of
// video in seconds. ffmpeg is started once per run of consecutive frames,
// seeks to the key frame before it, and hands over the frames from the run's
// first on. A frame's place is its time: the stream's start plus its number
// over the frame rate, so only a stream of constant rate can be sought.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/media/ffmpeg_tools.h"
#include "cli/media/stream_facts.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

// The stream's exact number of frames, without decoding it: the container's
// count where it keeps one, else its packets counted by ffprobe (the file
// read, nothing decoded); a count near twice the frames the duration holds
// is of fields, which are paired. False with a message when it cannot be had.
bool CountFrames(const FfmpegTools& tools, const std::string& path, const StreamFacts& facts,
                 int64_t* frames, std::string* error);

// Whether frames can be found by time: a constant, known frame rate.
bool CanSeek(const StreamFacts& facts);

// Hands frame n of every n in `wanted` (ascending, all below the stream's
// length) to `each`, in order. False with a message (ffmpeg's reason, or a
// frame that could not be had); `each` may stop the run with false.
bool ReadFramesBySeeking(const FfmpegTools& tools, const std::string& path,
                         const StreamFacts& facts, const std::vector<int64_t>& wanted,
                         const std::function<bool(int64_t n, const Planes&, std::string*)>& each,
                         std::string* error);

}  // namespace quorvel::cli
