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

// How a video file is read by seeking, found once before any frame is read.
struct SeekPlan {
  int64_t frames = 0;  // the stream's length, as decoding it from its start gives
  // How much earlier than a frame the file is sought, for a key frame to come
  // between; 0 where ffmpeg finds the key frame itself (MP4, Matroska).
  double lead = 0;
};

// The plan for `path`'s video stream: its first decoded frame's time found
// (facts->startTime, ReadStreamStart), its frames counted without decoding
// them (from the times of its last packets, else every packet counted), the
// count made sure of by decoding its last frames; the lead from the gaps
// between key frames in its first seconds. False where it cannot be sought
// (a variable rate, packets that leave gaps, too few key frames to tell, a
// length not to be had): then the stream is read in turn.
bool PlanSeeking(const FfmpegTools& tools, const std::string& path, StreamFacts* facts,
                 SeekPlan* plan, std::string* error);

// Whether frames can be found by time: a constant, known frame rate.
bool CanSeek(const StreamFacts& facts);

// Hands frame n of every n in `wanted` (ascending, all below plan.frames) to
// `each`, in order. False with a message (ffmpeg's reason, or a frame that
// could not be read); `each` may stop the run with false.
bool ReadFramesBySeeking(const FfmpegTools& tools, const std::string& path,
                         const StreamFacts& facts, const SeekPlan& plan,
                         const std::vector<int64_t>& wanted,
                         const std::function<bool(int64_t n, const Planes&, std::string*)>& each,
                         std::string* error);

}  // namespace quorvel::cli
