// What a video stream says about itself, as ffprobe reports it: the facts
// the pictures alone cannot always tell (the siting of 10-bit chroma, the
// field order ffmpeg's YUV4MPEG2 tag may lose), and what decides whether the
// filter can take the stream at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/media/ffmpeg_tools.h"

namespace quorvel::cli {

struct StreamFacts {
  int index = -1;  // the stream's index in the file
  int32_t width = 0, height = 0;
  std::string codec;           // "h264", "mpeg2video", ...
  std::string pixFmt;          // ffmpeg's pixel format, "yuv420p10le"
  int chroma = 0;              // 420, 422, 444, 411, 440, 410; 0 when none or not YCbCr
  int bitDepth = 0;            // bits per sample; 0 when not known
  char interlace = '?';        // from the field order: 'p', 't' (top first), 'b', '?' unknown
  std::string fieldOrder;      // as reported: "progressive", "tt", "bb", "tb", "bt", "unknown"
  std::string chromaLocation;  // "left" (MPEG-2), "center" (JPEG), "topleft" (DV), ...
  std::string colorRange;      // "tv", "pc", "unknown"
  std::string colorSpace, colorPrimaries, colorTransfer;  // "bt709", ...; "unknown"
  std::string frameRate;                                  // "30000/1001"
  std::string averageRate;   // the frames' mean rate: the same for a constant rate
  std::string container;     // the file's format as ffmpeg names it: "mpegts", "mov,mp4,..."
  int64_t frames = 0;        // the container's frame count; 0 when it has none
  double duration = 0;       // seconds; 0 when not known
  double startTime = 0;      // seconds; the first frame's time (once ReadStreamStart has
                             // run, the first frame a decoder gives)
  double fileStartTime = 0;  // seconds; the earliest start of all the streams
  double fileDuration = 0;   // seconds, from that start to the latest end; 0 when not known
};

// The video streams in ffprobe's "default" output of -show_entries (see
// ProbeArguments), in file order; attached pictures (cover art) left out.
std::vector<StreamFacts> ParseProbeOutput(const std::string& text);

// ffprobe's arguments for `url` (a file: URL).
std::vector<std::string> ProbeArguments(const std::string& url);

// The facts of `path`'s video stream number `choice` (counted from 0 among
// the video streams; -1: the only one). False with a message: ffprobe
// missing, the file unreadable (ffprobe's own reason), no video stream,
// several and none chosen.
bool ProbeVideoStream(const FfmpegTools& tools, const std::string& path, int choice,
                      StreamFacts* facts, std::string* error);

// The URL ffmpeg is given for a path: "file:" before it, so that no name is
// taken for an option ("-i") or another protocol ("http:x", "a|b"). On Linux
// a name of one of this process's open files (/dev/stdin, /dev/fd/N,
// /proc/self/fd/N), which would name the child's own, names it by this
// process's number (/proc/PID/fd/N).
std::string FileUrl(const std::string& path);

// "30000/1001" as frames a second; 0 when not a rate.
double FramesPerSecond(const std::string& rate);

// Whether both rates are known and the frames do not come at the stated
// one: ffprobe's mean rate is neither the stated rate nor half of it (an
// interlaced stream's stated rate may be its field rate, twice the frames').
bool UnevenlyTimed(const StreamFacts& facts);

// The arguments that spare ffmpeg and ffprobe their probing (reading and
// decoding the file's first seconds to find its streams) where the file
// declares its streams in its headers: a transport stream's program tables,
// a Matroska or MP4 header. Elsewhere (a program stream finds its streams
// only by reading them) none: ffmpeg probes as usual.
std::vector<std::string> LittleProbing(const StreamFacts& facts);

// The chroma siting's C tag a YUV4MPEG2 stream gives it at 8 bits: "420mpeg2"
// (left), "420jpeg" (center), "420paldv" (top left); "" for the others.
std::string SitingTag(const std::string& chromaLocation);

}  // namespace quorvel::cli
