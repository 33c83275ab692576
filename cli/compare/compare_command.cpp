#include "cli/compare/compare_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/clip/synthetic_clip.h"
#include "cli/clip/write_clip.h"
#include "cli/common/exit_codes.h"
#include "cli/common/messages.h"
#include "cli/common/options.h"
#include "cli/common/plugin.h"
#include "cli/common/progress.h"
#include "cli/common/scan.h"
#include "cli/common/system.h"
#include "cli/compare/frame_source.h"
#include "cli/compare/picture.h"
#include "cli/compare/report.h"
#include "cli/estimate/blind_run.h"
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

// The 4:2:0 stream written by --write-420: the source's header with 4:2:0
// chroma sited as the subsampler sites it.
Y4mFormat Format420(const Y4mFormat& source, bool interlaced) {
  Y4mFormat f = source;
  f.chroma444 = false;
  f.colorTag = f.bitDepth == 8 ? "420mpeg2" : "";
  if (interlaced != (f.interlace == 't' || f.interlace == 'b'))
    f.interlace = interlaced ? 't' : 'p';
  return f;
}

// "; out.png was left as it was" after a failed output is discarded, or "".
std::string LeftAsItWas(const OutputFile& output) {
  const std::string left = output.LeftAsItWas();
  return left.empty() ? "" : "; " + left;
}

bool WritePicture(const CompareOptions& options, const CompareSummary& summary,
                  SettingComparison* comparison, const std::vector<SettingScore>& scores,
                  const Planes& source, const Planes& frame420, OutputFile* png,
                  std::string* error) {
  const SettingScore* repetition = nullptr;
  for (const SettingScore& s : scores)
    if (s.setting.IsRepetition()) repetition = &s;
  const SettingScore& best = scores.front();
  Planes repeated, rebuilt;
  comparison->Rebuild(frame420, repetition->setting, &repeated);
  comparison->Rebuild(frame420, best.setting, &rebuilt);
  const CropRect size = DefaultCropSize(source.width, source.height);
  const CropRect crop = ChooseCrop(source, repeated, rebuilt, size.w, size.h);

  auto psnrs = [](const SettingScore& s) {
    return "Cb " + FormatPsnr(s.cbPsnr) + "  Cr " + FormatPsnr(s.crPsnr) + " dB";
  };
  std::string bestRule = best.setting.vertical == 0 ? ""
                         : best.setting.progressive ? "progressive rule"
                                                    : "interlaced rule";
  const std::vector<std::string> heading = {
      "quorvel compare: frame " + std::to_string(options.frame) + " of " + summary.source + ", " +
          (summary.interlaced ? "interlaced" : "progressive"),
      "Crop " + std::to_string(crop.w) + "x" + std::to_string(crop.h) + " at (" +
          std::to_string(crop.x) + ", " + std::to_string(crop.y) + "), enlarged " +
          std::to_string(Magnification(crop)) + "x, where the best setting gains most.",
      "PSNR of the rebuilt chroma over all " + std::to_string(summary.frames) + " frames.",
  };
  const std::vector<PicturePanel> panels = {
      {&source,
       {"Source (4:4:4)", std::to_string(source.width) + "x" + std::to_string(source.height) +
                              ", " + std::to_string(source.bitDepth) + "-bit"}},
      {&repeated, {"Plain repetition", "vertical 0, horizontal off", psnrs(*repetition)}},
      {&rebuilt,
       {"Best setting",
        "vertical " + std::to_string(best.setting.vertical) + ", horizontal " +
            (best.setting.horizontal ? "on" : "off") + (bestRule.empty() ? "" : ","),
        bestRule.empty() ? FormatGain(best.gain) + " dB"
                         : bestRule + ", " + FormatGain(best.gain) + " dB",
        psnrs(best), "quorvel " + JoinOptions(best.setting)}},
  };
  if (!WritePngTo(png->Stream(), ComparisonPicture(heading, panels, crop), error) ||
      !png->Commit(error)) {
    png->Discard();
    *error = options.png + ": " + *error + LeftAsItWas(*png);
    return false;
  }
  return true;
}

// Every file the command writes, for CheckFilesDistinct.
std::vector<NamedFile> Outputs(const CompareOptions& o) {
  std::vector<NamedFile> outputs;
  if (!o.write420.empty()) outputs.push_back({"--write-420", o.write420});
  if (!o.png.empty()) outputs.push_back({"--png", o.png});
  if (!o.writeClip.empty()) outputs.push_back({"--write-clip", o.writeClip});
  return outputs;
}

// Reserves and frees what scoring (and the picture) will take at its peak,
// so that a source too large for the memory at hand is refused before the
// run rather than at its end. Only address space is taken, not memory.
bool MemoryWithin(const Y4mFormat& format, bool picture, std::string* error) {
  const int64_t bytes = CompareMemoryBytes(format, picture);
  void* probe = uint64_t(bytes) <= SIZE_MAX ? std::malloc(size_t(bytes)) : nullptr;
  if (probe != nullptr) {
    std::free(probe);
    return true;
  }
  *error = "out of memory for a " + std::to_string(format.width) + "x" +
           std::to_string(format.height) + " frame (comparing it" +
           (picture ? " and drawing the picture" : "") + " takes " +
           std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB)";
  return false;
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

const char* CompareUsage() {
  return "usage: quorvel compare [options] [SOURCE.y4m]\n"
         "\n"
         "Which setting of the filter suits a piece of material. The chroma of a 4:4:4\n"
         "YUV4MPEG2 source (8 to 16 bits; \"-\" reads standard input) is subsampled to\n"
         "4:2:0 as cameras and encoders do, spread over the host buffer as a host does,\n"
         "rebuilt under every setting, and compared with the source. Without SOURCE, a\n"
         "built-in clip (640x360, 12 frames, interlaced unless --progressive) is used.\n"
         "A 4:2:0 source is scored without its original: the scan is read from the\n"
         "pictures, and the luma, subsampled as the chroma was, stands in for it.\n"
         "\n"
         "  --progressive      4:4:4: subsample the whole frame (default: from the I tag);\n"
         "                     4:2:0: the frames are progressive, whatever they look like\n"
         "  --interlaced       4:4:4: subsample field by field; 4:2:0: the frames are\n"
         "                     interlaced\n"
         "  --blind            score a 4:4:4 source from its 4:2:0 alone, as a 4:2:0\n"
         "                     source is, with the true gains beside the estimates\n"
         "  --sample N         frames scored without the original, spread across the\n"
         "                     clip (default 16)\n"
         "  --original FILE    with a 4:2:0 source: the 4:4:4 it was made from, to show\n"
         "                     each row's true gain beside the estimate\n"
         "  --json             print the results as JSON instead of a table\n"
         "  --png FILE         write a picture of one frame: source, plain repetition and\n"
         "                     the best setting side by side, magnified\n"
         "  --frame N          the frame the picture shows (default 0)\n"
         "  --write-420 FILE   also write the 4:2:0 stream the settings were scored on\n"
         "  --write-clip FILE  write the built-in clip as a 4:4:4 stream and stop\n"
         "  --plugin PATH      the plug-in library (default: " QUORVEL_PLUGIN_FILE
         " beside quorvel)\n"
         "  -q, --quiet        no progress and no summary on standard error\n"
         "  -h, --help         this text\n";
}

bool ParseCompareOptions(int argc, char** argv, CompareOptions* options, bool* help,
                         std::string* error) {
  auto frame = [options](const std::string& value, std::string* error) {
    if (value.empty()) {
      *error = "--frame needs a value";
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
      *error = "--frame takes a frame number from 0, not \"" + value + "\"";
      return false;
    }
    options->frame = n;
    return true;
  };
  auto sample = [options](const std::string& value, std::string* error) {
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || errno != 0 || *end != '\0' || n < 1 || n > 100000 || value[0] == '+') {
      *error = "--sample takes a number of frames from 1 to 100000, not \"" + value + "\"";
      return false;
    }
    options->sample = n;
    return true;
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
  std::vector<std::string> positional;
  if (!ParseOptions(argc, argv, table, UnknownOptionQuoted, &positional, help, error)) return false;
  if (*help) return true;
  if (positional.size() > 1) {
    *error = "one source at most, not \"" + positional[0] + "\" and \"" + positional[1] + "\"";
    return false;
  }
  if (!positional.empty()) options->source = positional[0];
  if (!options->writeClip.empty() && !options->source.empty()) {
    *error = "--write-clip writes the built-in clip; it takes no source";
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
  // No output may be the source or another output, whatever their names.
  std::string error;
  const std::vector<NamedFile> outputs = Outputs(options);
  std::vector<NamedFile> inputs;
  if (!options.source.empty()) inputs.push_back({"the source", options.source});
  if (!CheckFilesDistinct(inputs, outputs, &error)) {
    Fail(kCommand, error);
    return kExitUsage;
  }
  IgnoreBrokenPipe();
  if (!options.writeClip.empty()) return WriteBuiltInClip(options);
  // Standard output carries one thing: an output written there, or the report.
  std::FILE* reportTo = stdout;
  for (const NamedFile& f : outputs)
    if (WritesToStandardOutput(f.path)) reportTo = stderr;

  // The source.
  CompareSummary summary;
  std::unique_ptr<FrameSource> frames;
  bool interlaced = false;
  if (options.source.empty()) {
    interlaced = options.scan != 'p';
    frames = std::make_unique<FrameSource>(interlaced);
    summary.source = "the built-in clip";
  } else {
    summary.source = options.source == "-" ? "standard input" : BaseName(options.source);
    frames = std::make_unique<FrameSource>();
    if (!frames->Open(options.source, summary.source, &error)) {
      return Fail(kCommand, error);
    }
    if (frames->Format().chroma444 &&
        !ChooseInterlaced(options.scan, frames->Format().interlace, &interlaced, &error)) {
      return Fail(kCommand, summary.source + ": " + error);
    }
  }
  if (!options.original.empty() && frames->Format().chroma444)
    return FailUsage(kCommand, "--original goes with a 4:2:0 source");
  if (options.blind || !frames->Format().chroma444) {
    if (!options.write420.empty())
      return FailUsage(kCommand,
                       "--write-420 writes the 4:2:0 made from a 4:4:4 source; it "
                       "does not go with a 4:2:0 source or --blind");
    std::unique_ptr<FrameSource> original;
    if (!options.original.empty()) {
      original = std::make_unique<FrameSource>();
      if (!original->Open(options.original, options.original, &error)) return Fail(kCommand, error);
      if (!original->Format().chroma444)
        return Fail(kCommand, options.original + ": the original must be 4:4:4");
    }
    std::unique_ptr<host::PluginHost> plugin = LoadPlugin(options.plugin, &error);
    if (!plugin) return Fail(kCommand, error);
    return RunBlindCompare(options, frames.get(), summary.source, *plugin, interlaced,
                           original.get());
  }
  const Y4mFormat& format = frames->Format();
  summary.width = format.width;
  summary.height = format.height;
  summary.bitDepth = format.bitDepth;
  summary.interlaced = interlaced;
  const int64_t framesAtMost = frames->KnownFrames();  // 0: not known
  if (!options.png.empty() && framesAtMost > 0 && options.frame >= framesAtMost) {
    Fail(kCommand, "--frame " + std::to_string(options.frame) + " is beyond the last frame of " +
                       summary.source + " (" + std::to_string(framesAtMost) + " frames" +
                       (options.source.empty() ? "" : " at most") + ", counted from 0)");
    return kExitUsage;
  }
  if (!MemoryWithin(format, !options.png.empty(), &error)) return Fail(kCommand, error);

  std::unique_ptr<host::PluginHost> plugin = LoadPlugin(options.plugin, &error);
  if (!plugin) {
    return Fail(kCommand, error);
  }

  // Every output is opened (beside its final name) before the run, so that
  // one that cannot be written stops it at once.
  OutputFile output420, outputPng;
  std::unique_ptr<Y4mWriter> writer420;
  if (!options.write420.empty()) {
    if (!output420.Open(options.write420, &error)) {
      return Fail(kCommand, error);
    }
    writer420 = std::make_unique<Y4mWriter>(output420.Stream());
    if (!writer420->WriteHeader(Format420(format, interlaced))) {
      return Fail(kCommand, options.write420 + ": " + WriteErrorMessage(errno));
    }
  }
  if (!options.png.empty() && !outputPng.Open(options.png, &error)) return Fail(kCommand, error);

  SettingComparison comparison(*plugin, interlaced);
  Progress progress("quorvel compare", options.quiet);
  Planes frame, pictureSource, picture420;
  bool pictureFrameSeen = false;
  for (;;) {
    const Y4mReader::Result r = frames->Next(&frame, &error);
    if (r == Y4mReader::Result::kEnd) break;
    if (r == Y4mReader::Result::kError) {
      progress.Clear();
      // The 4:2:0 stream keeps its complete frames, as the filter's output does.
      const int64_t done = comparison.Frames();
      std::string kept;
      if (writer420 && done > 0 && output420.Commit(&kept)) {
        kept = " (the " + std::to_string(done) + " complete frames before it were written to " +
               output420.Name() + "; no scores)";
      } else if (writer420) {
        output420.Discard();
        kept = LeftAsItWas(output420);
      }
      return Fail(kCommand, summary.source + ": " + error + kept);
    }
    comparison.AddFrame(frame);
    if (comparison.Frames() - 1 == options.frame && !options.png.empty()) {
      pictureSource = frame;
      picture420 = comparison.Last420();
      pictureFrameSeen = true;
    }
    if (writer420 && !writer420->WriteFrame(comparison.Last420())) {
      progress.Clear();
      const std::string message = WriteErrorMessage(errno);
      output420.Discard();
      return Fail(kCommand, options.write420 + ": " + message + LeftAsItWas(output420));
    }
    progress.Update(comparison.Frames());
  }
  summary.frames = comparison.Frames();
  progress.Clear();
  if (summary.frames == 0) {
    output420.Discard();
    return Fail(kCommand, summary.source + ": no frames to compare" + LeftAsItWas(output420));
  }
  if (!options.png.empty() && !pictureFrameSeen) {
    output420.Discard();
    outputPng.Discard();
    return Fail(kCommand, "no picture: frame " + std::to_string(options.frame) +
                              " is beyond the last (" + std::to_string(summary.frames) +
                              " frames)" + LeftAsItWas(outputPng) + LeftAsItWas(output420));
  }
  if (writer420 && !output420.Commit(&error)) {
    return Fail(kCommand, options.write420 + ": " + error + LeftAsItWas(output420));
  }

  const std::vector<SettingScore> scores = comparison.Scores(format.bitDepth);
  const std::string report =
      options.json ? FormatJson(summary, scores) : FormatTable(summary, scores);
  WriteText(reportTo, report);
  if (std::fflush(reportTo) != 0) {
    return Fail(kCommand, WriteErrorMessage(errno));
  }
  progress.Finish(summary.frames);

  if (!options.png.empty() && !WritePicture(options, summary, &comparison, scores, pictureSource,
                                            picture420, &outputPng, &error)) {
    return Fail(kCommand, error);
  }
  return kExitOk;
}

}  // namespace quorvel::cli
