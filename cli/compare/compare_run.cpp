#include "cli/compare/compare_run.h"

#include <cerrno>
#include <string>

#include "cli/common/exit_codes.h"
#include "cli/common/messages.h"
#include "cli/common/progress.h"
#include "cli/common/system.h"
#include "cli/compare/advice_picture.h"
#include "cli/compare/report.h"
#include "cli/estimate/frame_reader.h"
#include "cli/language/translate.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kCommand = "quorvel compare";

// "; out.png was left as it was" for each output, after it is discarded.
std::string LeftAsItWas(const CompareIo& io) {
  std::string left;
  for (OutputFile* f : {io.png, io.stream420}) {
    if (f == nullptr) continue;
    f->Discard();
    if (!f->LeftAsItWas().empty()) left += Tr("; %1$s", f->LeftAsItWas());
  }
  return left;
}

// A run stopped by an error: the 4:2:0 stream keeps the complete frames
// before a fault of the source, as the filter's output does; any other
// output is left as it was.
int Abandon(CompareIo io, int64_t frames, bool sourceFault, const std::string& error) {
  std::string kept;
  if (sourceFault && io.stream420 != nullptr && frames > 0 && io.stream420->Commit(&kept)) {
    kept = TrN(" (the %1$d complete frame before it was written to %2$s; no scores)",
               " (the %1$d complete frames before it were written to %2$s; no scores)", frames,
               frames, io.stream420->Name());
    io.stream420 = nullptr;
  }
  return Fail(kCommand, error + kept + LeftAsItWas(io));
}

// The original's frame `n`, which must be there.
bool NextOriginal(FrameSource* original, int64_t n, Planes* frame, std::string* error) {
  const Y4mReader::Result r = original->Next(frame, error);
  if (r == Y4mReader::Result::kEnd) *error = OriginalEndsEarly(*original, n);
  return r == Y4mReader::Result::kFrame;
}

// Whether the original holds a frame past the stream's last.
bool OriginalGoesOn(FrameSource* original) {
  Planes frame;
  std::string error;
  return original->Next(&frame, &error) == Y4mReader::Result::kFrame;
}

// The report, then the picture; the exit status. `written420`: where the
// 4:2:0 stream, already in place, went ("" for none), which a failure here
// names beside what was left as it was.
int Deliver(const CompareOptions& options, const Advice& advice, Scorer* scorer,
            const CompareIo& io, const std::string& written420, Progress* progress) {
  const std::string written =
      written420.empty() ? "" : Tr(" (the 4:2:0 stream was written to %1$s)", written420);
  const std::string report = options.json ? FormatJson(advice.summary, advice.scores)
                                          : FormatTable(advice.summary, advice.scores);
  // Judged by this write alone: an earlier failed one (a progress line on
  // the same stream) is not this report's.
  std::clearerr(io.reportTo);
  errno = 0;
  WriteText(io.reportTo, report);
  if (const int err = FlushWriteError(io.reportTo); err != 0)
    return Fail(kCommand, WriteErrorMessage(err) + written + LeftAsItWas(io));
  progress->Finish(advice.summary.frames);
  std::string error;
  if (io.png != nullptr &&
      !WriteAdvicePicture(AdvicePicture(advice, scorer->Picture(), options.frame), io.png, &error))
    return Fail(kCommand, error + written);
  return kExitOk;
}

}  // namespace

std::string OriginalEndsEarly(const FrameSource& original, int64_t n) {
  return Tr("%1$s: the original ends before the stream (frame %2$d of the original is missing)",
            original.Name(), n + 1);
}

int RunScorer(const CompareOptions& options, Scorer* scorer, CompareIo io) {
  Progress progress(std::string(kCommand), options.quiet);
  Planes originalFrame;
  bool scorerStopped = false;
  auto each = [&](int64_t n, const Planes& frame, std::string* error) {
    scorerStopped = true;
    if (io.original != nullptr && !NextOriginal(io.original, n, &originalFrame, error))
      return false;
    if (!scorer->Add(n, frame, io.original ? &originalFrame : nullptr, error)) return false;
    scorerStopped = false;
    progress.Update(n + 1);
    return true;
  };
  StreamEnd end;
  std::string error;
  // A file of known length whose frames can be sought: only those the
  // scorer needs are decoded. Otherwise every frame, in turn.
  auto plan = [&](int64_t frames, std::vector<int64_t>* toAdd) {
    return io.original == nullptr && io.stream420 == nullptr && scorer->FramesToSeek(frames, toAdd);
  };
  const bool read = ReadFramesFor(io.source, plan, each, &end, &error);
  progress.Clear();
  if (!read) return Abandon(io, end.frames, !scorerStopped, error);
  if (end.frames == 0)
    return Fail(kCommand, Tr("%1$s: no frames to compare", io.source->Name()) + LeftAsItWas(io));
  if (io.png != nullptr && scorer->Picture().frame420 == nullptr)
    return Fail(kCommand, Tr("no picture: frame %1$d is beyond the last (%2$d frames)",
                             options.frame, end.frames) +
                              LeftAsItWas(io));
  if (io.stream420 != nullptr && !io.stream420->Commit(&error))
    return Fail(kCommand, io.stream420->Name() + ": " + error + LeftAsItWas(io));
  const std::string written420 = io.stream420 != nullptr ? io.stream420->Name() : "";
  io.stream420 = nullptr;  // committed: no longer left as it was on a later failure
  Advice advice = scorer->Finish();
  advice.summary.source = io.source->Name();
  const StreamFacts& facts = io.source->Facts();
  if (facts.index >= 0)
    advice.summary.metadata = {facts.codec,      facts.fieldOrder, facts.chromaLocation,
                               facts.colorSpace, facts.colorRange, facts.pixFmt,
                               facts.interlace};
  const std::string prefix = io.source->Name() + ": ";
  advice.summary.lastIncomplete = end.lastIncomplete.compare(0, prefix.size(), prefix) == 0
                                      ? end.lastIncomplete.substr(prefix.size())
                                      : end.lastIncomplete;
  advice.summary.originalLonger = io.original != nullptr && OriginalGoesOn(io.original);
  return Deliver(options, advice, scorer, io, written420, &progress);
}

}  // namespace quorvel::cli
