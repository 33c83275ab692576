#include "cli/media/frame_seeker.h"
#include "cli/language/translate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>

#include "cli/media/child_process.h"
#include "cli/media/stream_start.h"
#include "cli/media/video_decoder.h"

namespace quorvel::cli {
namespace {

// Consecutive frames wanted: ffmpeg is started once for each such run.
struct Run {
  int64_t first = 0, count = 0;  // count -1: to the stream's end
};

// Runs whose ffmpeg is started ahead of the one being read, so that seeking
// and decoding overlap with the scoring of the frames already had.
constexpr size_t kRunsAhead = 2;

// The stream's packets within `interval` (ffprobe's -read_intervals), one
// line each of the packet `entries` asked, comma-separated; nothing decoded.
bool ReadPackets(const FfmpegTools& tools, const std::string& path, const StreamFacts& facts,
                 const std::string& interval, const std::string& entries, std::string* output) {
  std::vector<std::string> args = LittleProbing(facts);
  args.insert(args.end(), {"-v", "error", "-read_intervals", interval, "-select_streams",
                           std::to_string(facts.index), "-show_entries", "packet=" + entries, "-of",
                           "csv=p=0", FileUrl(path)});
  std::string error;
  bool notFound = false;
  return RunForOutput(tools.Program("ffprobe"), args, output, &notFound, &error);
}

// Whether ffmpeg seeks the file to the key frame before a time: MP4 and
// Matroska index their key frames. A program or transport stream lands near
// the time asked, not on a key frame, and decoding starts at the next one.
bool Indexed(const StreamFacts& facts) {
  return facts.container.compare(0, 7, "mov,mp4") == 0 ||
         facts.container.compare(0, 8, "matroska") == 0;
}

// How far the stream's first seconds are read for their spacing and key frames.
constexpr double kKeyFrameWindow = 12.0;

// How long before its time a picture may be muxed: a large key frame fills
// the decoder's buffer ahead of it, and a seek by time lands by the packets'
// times, so one landing just before a key frame's time may be past its
// packets (a 1080i key frame was missed with no such margin).
constexpr double kMuxedAhead = 1.0;

// How much earlier than a frame a file without an index must be sought for
// a key frame to come between: the longest gap between key frames among
// `packets` (the stream's first seconds' "pts_time,flags" lines), and four
// frames for B-frames shown before their key frame, and kMuxedAhead. False
// when they hold fewer than two key frames.
bool KeyFrameLead(const std::string& packets, const StreamFacts& facts, double* lead) {
  std::vector<double> keys;
  for (const std::string& line : Lines(packets)) {
    const size_t comma = line.find(',');
    char* stop = nullptr;
    const double t = std::strtod(line.c_str(), &stop);
    if (comma != std::string::npos && stop != line.c_str() && line[comma + 1] == 'K')
      keys.push_back(t);
  }
  std::sort(keys.begin(), keys.end());
  if (keys.size() < 2) return false;
  double gap = 0;
  for (size_t i = 1; i < keys.size(); ++i) gap = std::max(gap, keys[i] - keys[i - 1]);
  *lead = gap + 4 / FramesPerSecond(facts.averageRate) + kMuxedAhead;
  return true;
}

// Starts ffmpeg on `run`: the file sought to its first frame, `lead` seconds
// earlier, the frames before it decoded and dropped.
bool StartRun(const FfmpegTools& tools, const std::string& path, const StreamFacts& facts,
              const Run& run, double lead, ChildProcess* child, std::string* error) {
  std::vector<std::string> args = DecodeArguments(path, facts);
  AddSeekArguments(facts, run.first, FramesPerSecond(facts.averageRate), lead, &args);
  const std::vector<std::string> little = LittleProbing(facts);
  args.insert(args.begin() + 4, little.begin(), little.end());
  // One decoding thread: runs go side by side already, and a lone thread
  // wastes nothing on the few frames a run decodes.
  args.insert(args.begin() + 4, {"-threads", "1"});
  if (run.count >= 0) args.insert(args.end() - 1, {"-frames:v", std::to_string(run.count)});
  bool notFound = false;
  if (child->Start(tools.Program("ffmpeg"), args, ChildProcess::Pipe::kItsOutput, &notFound, error))
    return true;
  if (notFound) *error = tools.MissingMessage("ffmpeg");
  return false;
}

// The frames of a started run, each to `each`.
bool ReadRun(ChildProcess* child, const Run& run,
             const std::function<bool(int64_t n, const Planes&, std::string*)>& each,
             std::string* error) {
  Y4mReader reader(child->Stream());
  Y4mFormat format;
  Planes frame;
  bool ok = reader.ReadHeader(&format, error);
  for (int64_t i = 0; ok && i < run.count; ++i) {
    ok = reader.ReadFrame(&frame, error) == Y4mReader::Result::kFrame;
    if (!ok && error->empty()) *error = Tr("frame %1$d could not be read", run.first + i);
    // Stopped by `each`: its reason, not ffmpeg's at the pipe it closes.
    if (ok && !each(run.first + i, frame, error)) return false;
  }
  if (ok) return true;
  child->Finish();
  const std::string reason = LastErrorLine(child->ErrorOutput());
  if (!reason.empty()) *error = reason;
  return false;
}

}  // namespace

// Both rates known, and the frames at the stated one.
bool CanSeek(const StreamFacts& facts) {
  return FramesPerSecond(facts.frameRate) > 0 && FramesPerSecond(facts.averageRate) > 0 &&
         !UnevenlyTimed(facts);
}

namespace {

// How far before the stream's end its last packets are looked for.
constexpr double kLastSeconds = 3.0;

// The frames from the first to the last packet's time, the packets of the
// last seconds read (the file sought to near its end, nothing decoded): at a
// constant rate, the count decoding the whole stream gives, at a cost that
// does not grow with the file. A field's packet half a frame after its
// frame's counts with that frame. False when the end or a time there cannot
// be had.
bool CountFramesByTime(const FfmpegTools& tools, const std::string& path, const StreamFacts& facts,
                       int64_t* frames) {
  const double length = facts.duration > 0 ? facts.duration : facts.fileDuration;
  if (length <= 0) return false;
  const double from = std::max(0.0, facts.startTime + length - kLastSeconds);
  std::string output;
  if (!ReadPackets(tools, path, facts, Seconds(from) + "%", "pts_time", &output)) return false;
  double last = -1e300;
  for (const std::string& line : Lines(output)) {
    if (line.empty()) continue;
    // A packet without a time (a program stream's last frame may have none)
    // leaves the end unknown.
    char* stop = nullptr;
    const double t = std::strtod(line.c_str(), &stop);
    if (stop == line.c_str()) return false;
    last = std::max(last, t);
  }
  if (last < facts.startTime) return false;
  *frames =
      int64_t(std::floor((last - facts.startTime) * FramesPerSecond(facts.averageRate) + 0.25)) + 1;
  return true;
}

// The stream's length: counted by time, else by reading every packet (a
// count near twice the frames the duration holds is of fields, which are
// paired). An MP4's own count is not taken: a file cut short still claims
// every frame its header lists.
bool CountFrames(const FfmpegTools& tools, const std::string& path, const StreamFacts& facts,
                 int64_t* frames, std::string* error) {
  if (CountFramesByTime(tools, path, facts, frames)) return true;
  // Else every packet, counted by reading the whole file.
  std::string output;
  bool notFound = false;
  const std::vector<std::string> args = {"-v",
                                         "error",
                                         "-select_streams",
                                         std::to_string(facts.index),
                                         "-show_entries",
                                         "packet=pts_time",
                                         "-of",
                                         "csv=p=0",
                                         FileUrl(path)};
  if (!RunForOutput(tools.Program("ffprobe"), args, &output, &notFound, error)) {
    if (notFound) *error = tools.MissingMessage("ffprobe");
    return false;
  }
  // Those before the first decoded frame are frames no decoder gives.
  int64_t packets = PacketsFrom(output, facts.startTime - 0.5 / FramesPerSecond(facts.averageRate));
  if (packets <= 0) {
    *error = Tr("%1$s: its frames could not be counted", path);
    return false;
  }
  const double byDuration = facts.duration * FramesPerSecond(facts.averageRate);
  if (byDuration > 0 && packets > 1.5 * byDuration) packets /= 2;  // a packet per field
  *frames = packets;
  return true;
}

// Frames decoded before the counted end to make sure of it.
constexpr int64_t kEndFrames = 10;

// The count made sure of: the stream decoded from kEndFrames before the
// `counted` end to its true one, and the frames that come counted. Where a
// stream is cut short (a copy left off, a file shorter than its header
// claims) its last frames may not decode, or its times run past them; this
// is the count decoding from the start gives. False when no frame comes.
bool CountToTheEnd(const FfmpegTools& tools, const std::string& path, const StreamFacts& facts,
                   double lead, int64_t counted, int64_t* frames) {
  const Run run{std::max<int64_t>(0, counted - kEndFrames), -1};
  ChildProcess child;
  std::string error;
  if (!StartRun(tools, path, facts, run, lead, &child, &error)) return false;
  Y4mReader reader(child.Stream());
  Y4mFormat format;
  Planes frame;
  int64_t got = 0;
  if (!reader.ReadHeader(&format, &error)) return false;
  while (reader.ReadFrame(&frame, &error) == Y4mReader::Result::kFrame) ++got;
  child.Finish();
  *frames = run.first + got;
  return got > 0;
}

}  // namespace

bool PlanSeeking(const FfmpegTools& tools, const std::string& path, StreamFacts* found,
                 SeekPlan* plan, std::string* error) {
  // Frames are numbered from the first one decoded, as a reading of the
  // whole stream numbers them.
  if (!CanSeek(*found) || !ReadStreamStart(tools, path, found)) return false;
  const StreamFacts& facts = *found;
  // The first seconds' packets: they must come at the stated rate (a file may
  // state one, Matroska its default duration, and hold fewer frames), and
  // their key frames tell how far back a frame must be sought.
  std::string first;
  if (!ReadPackets(tools, path, facts, "%+" + Seconds(kKeyFrameWindow), "pts_time,flags", &first) ||
      !EvenlySpaced(first, facts.startTime, FramesPerSecond(facts.averageRate)))
    return false;
  plan->lead = 0;
  if (!Indexed(facts) && !KeyFrameLead(first, facts, &plan->lead)) return false;
  int64_t counted = 0;
  return CountFrames(tools, path, facts, &counted, error) &&
         CountToTheEnd(tools, path, facts, plan->lead, counted, &plan->frames);
}

bool ReadFramesBySeeking(const FfmpegTools& tools, const std::string& path,
                         const StreamFacts& facts, const SeekPlan& plan,
                         const std::vector<int64_t>& wanted,
                         const std::function<bool(int64_t n, const Planes&, std::string*)>& each,
                         std::string* error) {
  const double lead = plan.lead;
  std::vector<Run> runs;
  for (int64_t n : wanted) {
    if (runs.empty() || n != runs.back().first + runs.back().count) runs.push_back({n, 0});
    ++runs.back().count;
  }
  std::deque<std::unique_ptr<ChildProcess>> started;  // runs.size() > next: runs[next] first
  size_t next = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    for (; next < runs.size() && next <= r + kRunsAhead; ++next) {
      started.push_back(std::make_unique<ChildProcess>());
      if (!StartRun(tools, path, facts, runs[next], lead, started.back().get(), error))
        return false;
    }
    const std::unique_ptr<ChildProcess> child = std::move(started.front());
    started.pop_front();
    if (!ReadRun(child.get(), runs[r], each, error)) return false;
  }
  return true;
}

}  // namespace quorvel::cli
