/*
 * Chooses the setting behind -v auto by feeding frames to an Estimator and taking the advice it
 * finishes with. A file is opened here and read at sampled frames, while an open stream gives up
 * its leading frames, whose raw bytes are kept for the caller because the reader has moved past
 * them. The memory check uses the same holding limits as the stream route, so the two must change
 * together.
 */
#include "cli/filter/auto_setting.h"

#include <algorithm>
#include <cstring>

#include "cli/common/memory.h"

#include "cli/compare/frame_source.h"
#include "cli/compare/report.h"
#include "cli/estimate/estimate.h"
#include "cli/language/translate.h"

namespace quorvel::cli {
namespace {

EstimateOptions Options(char scan) {
  EstimateOptions o;
  o.scan = scan;
  o.sample = kDefaultSample;
  return o;
}

}  // namespace

bool AdviseOnFile(const std::string& path, const std::string& name, const MediaOptions& media,
                  char scan, const host::PluginHost& plugin, Advice* advice, std::string* error) {
  FrameSource source;
  if (!source.Open(path, name, error, media)) return false;
  Estimator estimator(Options(scan), source.Format(), plugin);
  auto each = [&estimator](int64_t n, const Planes& frame, std::string*) {
    estimator.Add(n, frame, nullptr);
    return true;
  };
  // The estimator learns the clip's length here, where the frames to read are picked from that
  // same length.
  auto plan = [&estimator](int64_t frames, std::vector<int64_t>* toAdd) {
    estimator.KnowLength(frames);
    *toAdd = Estimator::FramesToRead(frames, kDefaultSample, -1);
    return true;
  };
  StreamEnd end;
  if (!ReadFramesFor(&source, plan, each, &end, error)) return false;
  if (end.frames == 0) {
    *error = Tr("%1$s holds no frames", name);
    return false;
  }
  *advice = estimator.Finish();
  advice->summary.source = name;
  return true;
}

// False means not one frame was read, and leaves the advice untouched; held then carries the
// reader's result and error. After a stop at a limit, held->end is still kFrame, so more may
// follow.
bool AdviseOnFirstFrames(Y4mReader* reader, const Y4mFormat& format, char scan,
                         const host::PluginHost& plugin, HeldFrames* held, Advice* advice) {
  Estimator estimator(Options(scan), format, plugin);
  const size_t bytes = size_t(FrameBytes(format));
  Planes frame;
  int64_t n = 0;
  // The max lets a first frame larger than kHeldBytes through, so the byte limit alone never
  // leaves the estimate empty.
  for (; n < kHeldFrames && (n + 1) * int64_t(bytes) <= std::max<int64_t>(kHeldBytes, bytes); ++n) {
    held->end = reader->ReadRawFrame(&held->error);
    if (held->end != Y4mReader::Result::kFrame) break;
    held->frames.emplace_back(reader->Raw(), reader->Raw() + bytes);
    UnpackRawFrame(format, held->frames.back().data(), &frame);
    estimator.Add(n, frame, nullptr);
  }
  if (n == 0) return false;
  // The frames held are the whole stream the estimate sees: its length known.
  *advice = estimator.Finish();
  return true;
}

bool ChoosingMemoryWithin(const Y4mFormat& format, bool pipe, std::string* error) {
  const int64_t frame = FrameBytes(format);
  const int64_t held = pipe ? std::min(kHeldFrames * frame, std::max(kHeldBytes, frame)) : 0;
  const int64_t bytes = EstimateMemoryBytes(format, false, false) + held;
  if (AddressSpaceFor(bytes)) return true;
  *error =
      Tr("out of memory for a %1$dx%2$d frame (-v auto's choice takes %3$d MiB; -v 0..3 "
         "filters without it)",
         format.width, format.height, (bytes + (1 << 20) - 1) >> 20);
  return false;
}

// Needs advice with at least one score, best first.
std::string DescribeChoice(const Advice& advice, const std::string& name) {
  const SettingScore& best = advice.scores.front();
  return TrN(
      "-v auto chose %1$s (quorvel %2$s): %3$s dB over plain repetition, estimated from "
      "%4$d frame of %5$s as quorvel compare estimates it",
      "-v auto chose %1$s (quorvel %2$s): %3$s dB over plain repetition, estimated from "
      "%4$d frames of %5$s as quorvel compare estimates it",
      advice.summary.scored, SettingName(best.setting), JoinOptions(best.setting),
      FormatGain(best.gain), advice.summary.scored, name);
}

}  // namespace quorvel::cli
