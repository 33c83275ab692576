#include "cli/media/stream_start.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cli/media/child_process.h"

namespace quorvel::cli {
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

bool LandsBeforeAKeyFrameSafely(const StreamFacts& facts) {
  // MP4, Matroska and AVI are sought through their index, to a key frame.
  for (const char* indexed : {"mov,mp4", "matroska", "avi"})
    if (facts.container.compare(0, std::char_traits<char>::length(indexed), indexed) == 0)
      return true;
  // Decoders that wait for a key frame (or decode every frame alone); the
  // HEVC decoder starts on any picture and its output then loses frames.
  for (const char* codec : {"h264", "mpeg2video", "mpeg1video", "dvvideo", "mjpeg"})
    if (facts.codec == codec) return true;
  return false;
}

std::string Seconds(double t) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.6f", t);
  return text;
}

bool ReadStreamStart(const FfmpegTools& tools, const std::string& path, StreamFacts* facts) {
  if (!LandsBeforeAKeyFrameSafely(*facts)) return false;
  // The frames decoded as a reading of the whole stream decodes them, their
  // own timestamps kept (-copyts) at a fine time base; the first one listed.
  // The packets before it fail to decode, and with a single frame decoded
  // those failures would make ffmpeg end with an error (-max_error_rate).
  std::vector<std::string> args = LittleProbing(*facts);
  args.insert(args.end(), {"-nostdin",
                           "-hide_banner",
                           "-loglevel",
                           "error",
                           "-max_error_rate",
                           "1",
                           "-copyts",
                           "-i",
                           FileUrl(path),
                           "-map",
                           "0:" + std::to_string(facts->index),
                           "-frames:v",
                           "1",
                           "-enc_time_base:v",
                           "1/90000",
                           "-c:v",
                           "wrapped_avframe",
                           "-f",
                           "framecrc",
                           "pipe:1"});
  std::string output, error;
  bool notFound = false;
  double first = 0;
  if (!RunForOutput(tools.Program("ffmpeg"), args, &output, &notFound, &error) ||
      !ParseFirstFrameTime(output, &first))
    return false;
  facts->startTime = first;
  return true;
}

bool EvenlySpaced(const std::string& packetTimes, double first, double rate) {
  if (rate <= 0) return false;
  std::vector<double> times;
  int64_t unknown = 0;
  for (const std::string& line : Lines(packetTimes)) {
    char* end = nullptr;
    const double t = std::strtod(line.c_str(), &end);
    if (end == line.c_str()) unknown += line.compare(0, 3, "N/A") == 0;
    else if (t >= first - 0.5 / rate) times.push_back(t);
  }
  // Each packet a whole number of frames after the one before (a tenth of a
  // frame's leeway for times rounded to the millisecond), or half a frame (a
  // field's); a packet without a time (a program stream puts none on some)
  // fills a frame's place, and any other place left empty is a gap.
  std::sort(times.begin(), times.end());
  int64_t empty = 0;
  for (size_t i = 1; i < times.size(); ++i) {
    const double frames = (times[i] - times[i - 1]) * rate;
    const int64_t whole = std::llround(frames);
    if (whole == 0 ? std::fabs(frames - 0.5) > 0.1 : std::fabs(frames - double(whole)) > 0.1)
      return false;
    empty += std::max<int64_t>(0, whole - 1);
  }
  return !times.empty() && empty <= unknown;
}

bool ParseFirstFrameTime(const std::string& framecrc, double* seconds) {
  // "0,     352800,     352800,     3600,      472, 0x3b661b10": stream,
  // decoding time, presentation time, duration, size, checksum.
  for (const std::string& line : Lines(framecrc)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t first = line.find(','), second = line.find(',', first + 1);
    if (second == std::string::npos) return false;
    char* end = nullptr;
    const double pts = std::strtod(line.c_str() + second + 1, &end);
    if (end == line.c_str() + second + 1) return false;
    *seconds = pts / 90000;
    return true;
  }
  return false;
}

int64_t PacketsFrom(const std::string& packetTimes, double from) {
  int64_t packets = 0;
  for (const std::string& line : Lines(packetTimes)) {
    char* end = nullptr;
    const double t = std::strtod(line.c_str(), &end);
    if (end == line.c_str() ? line.compare(0, 3, "N/A") == 0 : t >= from) ++packets;
  }
  return packets;
}

void AddSeekArguments(const StreamFacts& facts, int64_t first, double rate, double lead,
                      std::vector<std::string>* args) {
  if (first <= 0) return;
  // Half a frame before the frame's own time, so that rounding cannot miss
  // it. Every time is the stream's own (-copyts, -seek_timestamp), never
  // offset by a start ffmpeg works out for itself from what it probed, and
  // the frames before the frame are dropped by those times alone.
  const double at = facts.startTime + (double(first) - 0.5) / rate;
  if (at - lead > facts.startTime) {
    args->insert(args->begin() + 4, {"-copyts", "-seek_timestamp", "1", "-noaccurate_seek", "-ss",
                                     Seconds(at - lead)});
    args->insert(args->end() - 1, {"-ss", Seconds(at)});
  } else {
    // Near the start, read from it (a seek there may land past the first
    // key frame of a stream muxed after another), the frames before the
    // first dropped by their count, as a reading of the whole stream counts them.
    args->insert(args->end() - 1, {"-vf", "select='gte(n," + std::to_string(first) + ")'"});
  }
}

}  // namespace quorvel::cli
