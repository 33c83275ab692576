// Where the frames a decoder gives begin, for a reader that finds frames by
// their time.
//
// A file that begins inside a group of pictures (a broadcast captured from
// the air, a camera or DVD file cut without re-encoding) holds frames no
// decoder gives: those before the first key frame, and the leading B-frames
// of an open group that refer to pictures before it. A reading of the whole
// stream numbers the frames it decodes, so frame 0 is the first decoded one,
// which may come well after the stream's start time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/media/ffmpeg_tools.h"
#include "cli/media/stream_facts.h"

namespace quorvel::cli {

// Whether a seek that lands between key frames leaves the decoder whole: the
// file is sought to a key frame through its index, or the decoder gives
// nothing before the first key frame it meets. Elsewhere (HEVC in a
// transport stream) the frames are read in turn.
bool LandsBeforeAKeyFrameSafely(const StreamFacts& facts);

// The lines of a program's output, without their ends ("\n" or "\r\n").
std::vector<std::string> Lines(const std::string& text);

// A time as ffmpeg's and ffprobe's options take it: seconds, to the microsecond.
std::string Seconds(double t);

// Sets facts->startTime to the time of the first frame ffmpeg decodes from
// `path`'s stream, in the stream's own timestamps (the decoder runs up to
// that frame and stops). False where a seek cannot be trusted
// (LandsBeforeAKeyFrameSafely), no frame could be decoded or its time is not
// known: the frames are then not found by time. (That its first packets
// come at its stated rate is PlanSeeking's to see.)
bool ReadStreamStart(const FfmpegTools& tools, const std::string& path, StreamFacts* facts);

// The time in seconds of the first frame in framecrc's listing of ffmpeg's
// output at a time base of 1/90000 (ReadStreamStart's).
bool ParseFirstFrameTime(const std::string& framecrc, double* seconds);

// Whether the packet times in `packetTimes` (lines that start with a
// pts_time, as ffprobe's csv lists them), from the
// first decoded frame's on, follow each other at `rate` frames a second (or
// half a frame apart, a packet per field), leaving no frame's place empty
// but for the packets without a time.
bool EvenlySpaced(const std::string& packetTimes, double first, double rate);

// The packets in `packetTimes` ("pts_time" lines) whose time is `from` or
// later, or not known (the second field's packet of a pair).
int64_t PacketsFrom(const std::string& packetTimes, double from);

// Adds to `args` (DecodeArguments') what makes ffmpeg hand over the frames
// from frame `first` on, numbered from the first decoded one at `rate`
// frames a second: the file sought `lead` seconds before it by the stream's
// own timestamps, and the frames before it dropped.
void AddSeekArguments(const StreamFacts& facts, int64_t first, double rate, double lead,
                      std::vector<std::string>* args);

}  // namespace quorvel::cli
