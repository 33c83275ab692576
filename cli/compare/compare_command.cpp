#include "cli/compare/compare_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/clip/synthetic_clip.h"
#include "cli/clip/write_clip.h"
#include "cli/common/exit_codes.h"
#include "cli/common/media_options.h"
#include "cli/common/memory.h"
#include "cli/common/messages.h"
#include "cli/common/options.h"
#include "cli/common/plugin.h"
#include "cli/common/progress.h"
#include "cli/common/scan.h"
#include "cli/common/system.h"
#include "cli/compare/compare_run.h"
#include "cli/compare/frame_source.h"
#include "cli/compare/picture.h"
#include "cli/compare/report.h"
#include "cli/compare/scorers.h"
#include "cli/estimate/estimate.h"
#include "cli/language/translate.h"
#include "cli/scoring/setting_scores.h"
#include "cli/stream/input_file.h"
#include "cli/stream/output_file.h"
#include "cli/stream/pipe.h"
#include "cli/stream/same_file.h"
#include "cli/stream/y4m.h"
#include "host/plugin_host.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kCommand = "quorvel compare";

int WriteBuiltInClip(const CompareOptions& options) {
  const bool interlaced = options.scan != 'p';
  std::string error;
  auto draw = [interlaced](int64_t n, Planes* frame) {
    RenderSyntheticFrame(n, interlaced, frame);
  };
  if (!WriteClip(options.writeClip, SyntheticClipFormat(interlaced), kClipFrames, draw, &error))
    return Fail(kCommand, error);
  return kExitOk;
}

// Every file the command writes, for CheckFilesDistinct.
std::vector<NamedFile> Outputs(const CompareOptions& o) {
  std::vector<NamedFile> outputs;
  if (!o.write420.empty()) outputs.push_back({"--write-420", o.write420});
  if (!o.png.empty()) outputs.push_back({"--png", o.png});
  if (!o.writeClip.empty()) outputs.push_back({"--write-clip", o.writeClip});
  return outputs;
}

// Every file the command reads, and the files of the tools.
std::vector<NamedFile> Inputs(const CompareOptions& o) {
  std::vector<NamedFile> inputs;
  if (!o.source.empty()) inputs.push_back({Tr("the source"), o.source});
  if (!o.original.empty()) inputs.push_back({"--original", o.original});
  for (NamedFile& file : RunFiles(o.plugin, o.media.tools)) inputs.push_back(std::move(file));
  return inputs;
}

// Standard output carries one thing: an output written there, or the report.
bool ReportToStandardOutput(const CompareOptions& o) {
  const std::vector<NamedFile> outputs = Outputs(o);
  return std::none_of(outputs.begin(), outputs.end(),
                      [](const NamedFile& f) { return WritesToStandardOutput(f.path); });
}

// No output may be an input or another output, whatever their names, and
// standard input can be read once: checked before anything is read. The
// report is an output too when it goes to standard output: appended to an
// input there, it would change it.
bool CheckFiles(const CompareOptions& o, std::string* error) {
  if (o.source == "-" && o.original == "-") {
    *error = Tr("the source and --original cannot both be read from standard input");
    return false;
  }
  std::vector<NamedFile> outputs = Outputs(o);
  if (o.writeClip.empty() && ReportToStandardOutput(o)) outputs.push_back({Tr("the report"), "-"});
  return CheckFilesDistinct(Inputs(o), outputs, error);
}

// Reserves and frees what the run will take at its peak, so that a source
// too large for the memory at hand is refused before the run rather than at
// its end. Only address space is taken, not memory.
bool MemoryWithin(const Y4mFormat& format, int64_t bytes, bool picture, std::string* error) {
  if (AddressSpaceFor(bytes)) return true;
  const int64_t mib = (bytes + (1 << 20) - 1) >> 20;
  *error = picture ? Tr("out of memory for a %1$dx%2$d frame (comparing it and drawing the picture "
                        "takes %3$d MiB)",
                        format.width, format.height, mib)
                   : Tr("out of memory for a %1$dx%2$d frame (comparing it takes %3$d MiB)",
                        format.width, format.height, mib);
  return false;
}

// The source and the original, their headers read and checked.
struct CompareInputs {
  std::unique_ptr<FrameSource> source, original;
  bool interlaced = false;  // a 4:4:4 source: subsampled field by field
  bool estimate = false;    // scored from its 4:2:0 alone
};

std::string Describe(const Y4mFormat& f) {
  return Tr("%1$dx%2$d %3$d-bit", f.width, f.height, f.bitDepth);
}

// How the source and the original are read: a 4:4:4 video file, like a 4:4:4
// YUV4MPEG2 stream, is an original to subsample.
MediaOptions InputMedia(const CompareOptions& options) {
  MediaOptions media = options.media;
  media.take444 = true;
  return media;
}

// --original: 4:4:4, the stream's size and depth. The exit status.
int OpenOriginal(const CompareOptions& options, CompareInputs* in) {
  std::string error;
  in->original = std::make_unique<FrameSource>();
  MediaOptions media = InputMedia(options);
  media.stream = -1;  // --stream chooses the source's stream
  if (!in->original->Open(options.original, options.original, &error, media))
    return Fail(kCommand, error);
  const Y4mFormat &o = in->original->Format(), &s = in->source->Format();
  if (!o.chroma444) return Fail(kCommand, Tr("%1$s: the original must be 4:4:4", options.original));
  if (o.width != s.width || o.height != s.height || o.bitDepth != s.bitDepth)
    return Fail(kCommand, Tr("%1$s: the original is %2$s, %3$s %4$s; they must match",
                             options.original, Describe(o), in->source->Name(), Describe(s)));
  // Shorter than the stream: refused now where both lengths are known (files),
  // rather than when the run reaches the original's end.
  int64_t sourceFrames = 0, originalFrames = 0;
  if (in->source->LengthForSeeking(&sourceFrames) &&
      in->original->LengthForSeeking(&originalFrames) && originalFrames < sourceFrames)
    return Fail(kCommand, OriginalEndsEarly(*in->original, originalFrames));
  return kExitOk;
}

// Opens the inputs and checks the options against them. The exit status.
int OpenInputs(const CompareOptions& options, CompareInputs* in) {
  std::string error;
  if (options.source.empty()) {
    in->interlaced = options.scan != 'p';
    in->source = std::make_unique<FrameSource>(in->interlaced);
  } else {
    in->source = std::make_unique<FrameSource>();
    const std::string name =
        options.source == "-" ? Tr("standard input") : BaseName(options.source);
    if (!in->source->Open(options.source, name, &error, InputMedia(options)))
      return Fail(kCommand, error);
    const Y4mFormat& f = in->source->Format();
    if (f.chroma444 && !ChooseInterlaced(options.scan, f.interlace, &in->interlaced, &error))
      return Fail(kCommand, name + ": " + error);
  }
  const bool is444 = in->source->Format().chroma444;
  in->estimate = options.blind || !is444;
  if (!options.original.empty() && is444)
    return FailUsage(kCommand, Tr("--original goes with a 4:2:0 source"));
  if (in->estimate && !options.write420.empty())
    return FailUsage(kCommand, Tr("--write-420 writes the 4:2:0 made from a 4:4:4 source; it "
                                  "does not go with a 4:2:0 source or --blind"));
  return options.original.empty() ? kExitOk : OpenOriginal(options, in);
}

// What is known before the run: the picture's frame within the source's
// frames at most, and memory for the path the run takes. The exit status.
int CheckBeforeRun(const CompareOptions& options, const CompareInputs& in) {
  FrameSource& source = *in.source;
  int64_t atMost = source.FramesAtMost();  // 0: not known
  // A video file whose frames can be sought has its length counted anyway.
  if (atMost == 0 && !options.png.empty() && !source.LengthForSeeking(&atMost)) atMost = 0;
  if (!options.png.empty() && atMost > 0 && options.frame >= atMost) {
    Fail(kCommand, options.source.empty()
                       ? TrN("--frame %1$d is beyond the last frame of %2$s, which has %3$d "
                             "frame, numbered from 0",
                             "--frame %1$d is beyond the last frame of %2$s, which has %3$d "
                             "frames, numbered from 0",
                             atMost, options.frame, source.Name(), atMost)
                       : TrN("--frame %1$d is beyond the last frame of %2$s, which has at most "
                             "%3$d frame, numbered from 0",
                             "--frame %1$d is beyond the last frame of %2$s, which has at most "
                             "%3$d frames, numbered from 0",
                             atMost, options.frame, source.Name(), atMost));
    return kExitUsage;
  }
  const Y4mFormat& format = source.Format();
  const bool picture = !options.png.empty();
  const int64_t bytes = in.estimate
                            ? EstimateMemoryBytes(format, format.chroma444 || in.original, picture)
                            : CompareMemoryBytes(format, picture);
  std::string error;
  if (!MemoryWithin(format, bytes, picture, &error)) return Fail(kCommand, error);
  return kExitOk;
}

// Every output, opened beside its final name before the run, so that one
// that cannot be written stops it at once.
struct CompareOutputs {
  OutputFile png, stream420;
  std::unique_ptr<Y4mWriter> writer420;
};

bool OpenOutputs(const CompareOptions& options, const CompareInputs& in, CompareOutputs* out,
                 std::string* error) {
  if (!options.write420.empty()) {
    if (!out->stream420.Open(options.write420, error)) return false;
    out->writer420 = std::make_unique<Y4mWriter>(out->stream420.Stream());
    if (!out->writer420->WriteHeader(Format420(in.source->Format(), in.interlaced))) {
      *error = options.write420 + ": " + WriteErrorMessage(errno);
      return false;
    }
  }
  return options.png.empty() || out->png.Open(options.png, error);
}

std::unique_ptr<Scorer> MakeScorer(const CompareOptions& options, const CompareInputs& in,
                                   const host::PluginHost& plugin, CompareOutputs* out) {
  const int64_t pictureFrame = options.png.empty() ? -1 : options.frame;
  const Y4mFormat& format = in.source->Format();
  if (!in.estimate)
    return MakeExactScorer(plugin, format, in.interlaced, pictureFrame, out->writer420.get(),
                           options.write420);
  EstimateScorerOptions e;
  e.scan = options.scan;
  e.sample = options.sample;
  e.pictureFrame = pictureFrame;
  e.original = in.original != nullptr;
  e.interlaced = in.interlaced;
  return MakeEstimateScorer(plugin, format, e);
}

// --frame N: a frame number from 0.
bool ParseFrameNumber(const std::string& value, int64_t* out, std::string* error) {
  if (value.empty()) {
    *error = Tr("%1$s needs a value", "--frame");
    return false;
  }
  // Digits only: no sign, no blanks, at most 18 of them.
  int64_t n = 0;
  bool digits = value.size() <= 18;
  for (char c : value) {
    digits = digits && c >= '0' && c <= '9';
    n = n * 10 + (c - '0');
  }
  if (!digits) {
    *error = Tr("--frame takes a frame number from 0, not \"%1$s\"", value);
    return false;
  }
  *out = n;
  return true;
}

// --sample N: 1 to 100000.
bool ParseSampleCount(const std::string& value, int64_t* out, std::string* error) {
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(value.c_str(), &end, 10);
  if (value.empty() || errno != 0 || *end != '\0' || n < 1 || n > 100000 || value[0] == '+') {
    *error = Tr("--sample takes a number of frames from 1 to 100000, not \"%1$s\"", value);
    return false;
  }
  *out = n;
  return true;
}

}  // namespace

int64_t CompareMemoryBytes(const Y4mFormat& format, bool picture) {
  // Per pixel: the frame as read (3 samples of 1 or 2 bytes) and as 16-bit
  // planes (6), its 4:2:0 (3), the host buffer spread and at work (6 + 6)
  // and one rebuilt frame (6); the picture adds the frame and its 4:2:0 kept
  // for it (9), two rebuilt frames (12) and the crop search's error maps and
  // summed-area tables (32).
  const int64_t pixels = int64_t{format.width} * format.height;
  const int64_t perPixel = 3 * (format.bitDepth > 8 ? 2 : 1) + 27 + (picture ? 53 : 0);
  return pixels * perPixel + (int64_t{64} << 20);  // and the program, its buffers and the rest
}

std::string CompareUsage() {
  // One message a paragraph or a group of options, so that a line changed
  // leaves the others' translations in place.
  return Tr("usage: quorvel compare [options] [SOURCE]\n"
            "\n"
            "Which setting of the filter suits a piece of material. The chroma of a 4:4:4\n"
            "YUV4MPEG2 source (8 to 16 bits; \"-\" reads standard input) is subsampled to\n"
            "4:2:0 as cameras and encoders do, spread over the host buffer as a host does,\n"
            "rebuilt under every setting, and compared with the source. Without SOURCE, a\n"
            "built-in clip (640x360, 12 frames, interlaced unless --progressive) is used.\n"
            "A 4:2:0 source is scored without its original: the scan is read from the\n"
            "pictures, and the luma, subsampled as the chroma was, stands in for it.\n") +
         Tr("SOURCE may also be any video file ffmpeg reads: its own field order and chroma\n"
            "siting come from ffprobe, and only the frames scored are decoded.\n") +
         "\n" +
         Tr("  --progressive      4:4:4: subsample the whole frame (default: from the I tag);\n"
            "                     4:2:0: the frames are progressive, whatever they look like\n"
            "  --interlaced       4:4:4: subsample field by field; 4:2:0: the frames are\n"
            "                     interlaced\n"
            "  --blind            score a 4:4:4 source from its 4:2:0 alone, as a 4:2:0\n"
            "                     source is, with the true gains beside the estimates\n") +
         Tr("  --sample N         frames scored from the 4:2:0 alone (a 4:2:0 source, or\n"
            "                     --blind), spread across the clip (default 16)\n") +
         Tr("  --original FILE    with a 4:2:0 source: the 4:4:4 it was made from, to show\n"
            "                     each row's true gain beside the estimate\n"
            "  --json             print the results as JSON instead of a table\n"
            "  --png FILE         write a picture of one frame: source, plain repetition and\n"
            "                     the best setting side by side, magnified\n"
            "  --frame N          the frame the picture shows (default 0)\n"
            "  --write-420 FILE   also write the 4:2:0 stream the settings were scored on\n"
            "  --write-clip FILE  write the built-in clip as a 4:4:4 stream and stop\n"
            "  --plugin PATH      the plug-in library (default: %1$s beside quorvel)\n",
            QUORVEL_PLUGIN_FILE) +
         MediaUsage() +
         Tr("  --lang LANG        the messages' language, en or ja (default: the user's)\n"
            "  -q, --quiet        no progress and no summary on standard error\n"
            "  -h, --help         this text\n");
}

bool ParseCompareOptions(int argc, char** argv, CompareOptions* options, bool* help,
                         std::string* error) {
  auto frame = [options](const std::string& value, std::string* error) {
    return ParseFrameNumber(value, &options->frame, error);
  };
  auto sample = [options](const std::string& value, std::string* error) {
    return ParseSampleCount(value, &options->sample, error);
  };
  std::vector<Option> table = {
      SwitchOption("-q", "--quiet", &options->quiet),
      SwitchOption({}, "--blind", &options->blind),
      ValueOption({}, "--sample", sample),
      SwitchOption({}, "--json", &options->json),
      TextOption("--png", &options->png),
      TextOption("--write-420", &options->write420),
      TextOption("--write-clip", &options->writeClip),
      TextOption("--plugin", &options->plugin),
      TextOption("--original", &options->original),
      ValueOption({}, "--frame", frame),
  };
  for (Option& o : ScanOptions(&options->scan)) table.push_back(std::move(o));
  for (Option& o : MediaOptionTable(&options->media)) table.push_back(std::move(o));
  std::vector<std::string> positional;
  if (!ParseOptions(argc, argv, table, UnknownOptionQuoted, &positional, help, error)) return false;
  if (*help) return true;
  if (positional.size() > 1) {
    *error = Tr("one source at most, not \"%1$s\" and \"%2$s\"", positional[0], positional[1]);
    return false;
  }
  if (!positional.empty()) options->source = positional[0];
  if (!options->writeClip.empty() && !options->source.empty()) {
    *error = Tr("--write-clip writes the built-in clip; it takes no source");
    return false;
  }
  return true;
}

int RunCompare(int argc, char** argv) {
  CompareOptions options;
  auto parse = [&](bool* help, std::string* error) {
    return ParseCompareOptions(argc, argv, &options, help, error);
  };
  if (const std::optional<int> stop = StartCommand(kCommand, CompareUsage(), parse)) return *stop;
  std::string error;
  if (!CheckFiles(options, &error)) {
    Fail(kCommand, error);
    return kExitUsage;
  }
  IgnoreBrokenPipe();
  if (!options.writeClip.empty()) return WriteBuiltInClip(options);
  CompareInputs in;
  if (const int status = OpenInputs(options, &in); status != kExitOk) return status;
  if (const int status = CheckBeforeRun(options, in); status != kExitOk) return status;
  std::unique_ptr<host::PluginHost> plugin = LoadPlugin(options.plugin, &error);
  if (!plugin) return Fail(kCommand, error);
  CompareOutputs out;
  if (!OpenOutputs(options, in, &out, &error)) return Fail(kCommand, error);
  CompareIo io;
  io.source = in.source.get();
  io.original = in.original.get();
  io.png = options.png.empty() ? nullptr : &out.png;
  io.stream420 = options.write420.empty() ? nullptr : &out.stream420;
  if (!ReportToStandardOutput(options)) io.reportTo = stderr;
  const std::unique_ptr<Scorer> scorer = MakeScorer(options, in, *plugin, &out);
  return RunScorer(options, scorer.get(), io);
}

}  // namespace quorvel::cli
