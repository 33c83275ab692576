#include "cli/compare/compare_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/compare/picture.h"
#include "cli/compare/report.h"
#include "cli/filter/filter_command.h"
#include "cli/stream/output_file.h"
#include "cli/common/plugin_path.h"
#include "cli/common/progress.h"
#include "cli/compare/setting_scores.h"
#include "cli/clip/synthetic_clip.h"
#include "cli/stream/y4m.h"
#include "host/plugin_host.h"

namespace quorvel::cli {
namespace {

void Fail(const std::string& message) {
  std::fprintf(stderr, "quorvel compare: %s\n", message.c_str());
}

// "--name VALUE" or "--name=VALUE"; false when `argv[*i]` is not this option.
bool OptionValue(int argc, char** argv, int* i, std::string_view name, std::string* value,
                 std::string* error) {
  const std::string_view arg = argv[*i];
  if (arg.substr(0, name.size()) != name) return false;
  if (arg.size() == name.size()) {
    if (*i + 1 >= argc) {
      *error = std::string(name) + " needs a value";
      return true;
    }
    *value = argv[++*i];
  } else if (arg[name.size()] == '=') {
    *value = arg.substr(name.size() + 1);
  } else {
    return false;
  }
  if (value->empty()) *error = std::string(name) + " needs a value";
  return true;
}

struct InputCloser {
  void operator()(std::FILE* f) const {
    if (f != stdin) std::fclose(f);
  }
};

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Frames from the built-in clip or from a stream, one at a time.
class FrameSource {
 public:
  // The built-in clip.
  explicit FrameSource(bool interlaced)
      : builtIn_(true), interlaced_(interlaced), format_(SyntheticClipFormat(interlaced)) {}
  FrameSource() = default;

  // A stream ("-": standard input), up to its header. False with a message;
  // `name` starts the messages about its contents.
  bool Open(const std::string& path, const std::string& name, std::string* error) {
    if (path == "-") {
      if (isatty(STDIN_FILENO) == 1) {
        *error = "standard input is a terminal; pipe a YUV4MPEG2 stream in or name a file";
        return false;
      }
      in_.reset(stdin);
    } else {
      struct stat st;
      if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = path + " is a directory";
        return false;
      }
      in_.reset(std::fopen(path.c_str(), "rb"));
      if (!in_) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
      }
    }
    reader_ = std::make_unique<Y4mReader>(in_.get());
    if (reader_->ReadHeader(&format_, error)) return true;
    *error = name + ": " + *error;
    return false;
  }

  const Y4mFormat& Format() const { return format_; }

  // kFrame with the next frame in *frame, kEnd, or kError with a message.
  Y4mReader::Result Next(Planes* frame, std::string* error) {
    if (!builtIn_) return reader_->ReadFrame(frame, error);
    if (next_ >= kClipFrames) return Y4mReader::Result::kEnd;
    RenderSyntheticFrame(next_++, interlaced_, frame);
    return Y4mReader::Result::kFrame;
  }

 private:
  bool builtIn_ = false, interlaced_ = false;
  int64_t next_ = 0;
  Y4mFormat format_;
  std::unique_ptr<std::FILE, InputCloser> in_;
  std::unique_ptr<Y4mReader> reader_;  // reads in_, so goes first
};

bool ChooseInterlaced(char scan, char interlace, bool* interlaced, std::string* error) {
  if (scan != 0) {
    *interlaced = scan == 'i';
    return true;
  }
  switch (interlace) {
    case 't':
    case 'b':
      *interlaced = true;
      return true;
    case 'm':
      *error =
          "the stream says its frames are mixed progressive and interlaced (Im); "
          "choose --progressive or --interlaced";
      return false;
    default:  // 'p', or '?' (not said)
      *interlaced = false;
      return true;
  }
}

int WriteClip(const CompareOptions& options) {
  const bool interlaced = options.scan != 'p';
  OutputFile output;
  std::string error;
  if (!output.Open(options.writeClip, &error)) {
    Fail(error);
    return kExitFailed;
  }
  Y4mWriter writer(output.Stream());
  bool ok = writer.WriteHeader(SyntheticClipFormat(interlaced));
  Planes frame;
  for (int64_t n = 0; ok && n < kClipFrames; ++n) {
    RenderSyntheticFrame(n, interlaced, &frame);
    ok = writer.WriteFrame(frame);
  }
  if (!ok) {
    Fail(WriteErrorMessage(errno));
    return kExitFailed;
  }
  if (!output.Commit(&error)) {
    Fail(error);
    return kExitFailed;
  }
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

bool WritePicture(const CompareOptions& options, const CompareSummary& summary,
                  SettingComparison* comparison, const std::vector<SettingScore>& scores,
                  const Planes& source, const Planes& frame420, std::string* error) {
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
        psnrs(best)}},
  };
  return WritePng(options.png, ComparisonPicture(heading, panels, crop), error);
}

}  // namespace

const char* CompareUsage() {
  return "usage: quorvel compare [options] [SOURCE.y4m]\n"
         "\n"
         "Which setting of the filter suits a piece of material. The chroma of a 4:4:4\n"
         "YUV4MPEG2 source (8 to 16 bits; \"-\" reads standard input) is subsampled to\n"
         "4:2:0 as cameras and encoders do, spread over the host buffer as a host does,\n"
         "rebuilt under every setting, and compared with the source. Without SOURCE, a\n"
         "built-in clip (640x360, 12 frames, interlaced unless --progressive) is used.\n"
         "\n"
         "  --progressive      subsample the whole frame (default: from the I tag)\n"
         "  --interlaced       subsample field by field\n"
         "  --json             print the results as JSON instead of a table\n"
         "  --png FILE         write a picture of one frame: source, plain repetition and\n"
         "                     the best setting side by side, magnified\n"
         "  --frame N          the frame the picture shows (default 0)\n"
         "  --write-420 FILE   also write the 4:2:0 stream the settings were scored on\n"
         "  --write-clip FILE  write the built-in clip as a 4:4:4 stream and stop\n"
         "  --plugin PATH      the plug-in library (default: libquorvel.so beside quorvel)\n"
         "  -q, --quiet        no progress and no summary on standard error\n"
         "  -h, --help         this text\n";
}

bool ParseCompareOptions(int argc, char** argv, CompareOptions* options, bool* help,
                         std::string* error) {
  *help = false;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string value;
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      *help = true;
      return true;
    } else if (arg == "-q" || arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "--json") {
      options->json = true;
    } else if (arg == "--progressive" || arg == "--interlaced") {
      const char scan = arg == "--progressive" ? 'p' : 'i';
      if (options->scan != 0 && options->scan != scan) {
        *error = "--progressive and --interlaced exclude each other";
        return false;
      }
      options->scan = scan;
    } else if (OptionValue(argc, argv, &i, "--png", &options->png, error) ||
               OptionValue(argc, argv, &i, "--write-420", &options->write420, error) ||
               OptionValue(argc, argv, &i, "--write-clip", &options->writeClip, error) ||
               OptionValue(argc, argv, &i, "--plugin", &options->plugin, error)) {
      if (!error->empty()) return false;
    } else if (OptionValue(argc, argv, &i, "--frame", &value, error)) {
      if (!error->empty()) return false;
      char* end = nullptr;
      errno = 0;
      const long long n = std::strtoll(value.c_str(), &end, 10);
      if (errno != 0 || *end != '\0' || n < 0 || value[0] == '-' || value[0] == '+') {
        *error = "--frame takes a frame number from 0, not \"" + value + "\"";
        return false;
      }
      options->frame = n;
    } else {
      *error = "unknown option \"" + std::string(arg) + "\"";
      return false;
    }
  }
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
  bool help = false;
  std::string error;
  if (!ParseCompareOptions(argc, argv, &options, &help, &error)) {
    Fail(error);
    std::fputs("Try 'quorvel compare --help'.\n", stderr);
    return kExitUsage;
  }
  if (help) {
    std::fputs(CompareUsage(), stdout);
    return kExitOk;
  }
  IgnoreBrokenPipe();
  if (!options.writeClip.empty()) return WriteClip(options);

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
      Fail(error);
      return kExitFailed;
    }
    if (!frames->Format().chroma444) {
      Fail(summary.source +
           ": the stream is 4:2:0; compare needs the 4:4:4 original (C444, "
           "C444p9 .. C444p16) to subsample and score against");
      return kExitFailed;
    }
    if (!ChooseInterlaced(options.scan, frames->Format().interlace, &interlaced, &error)) {
      Fail(summary.source + ": " + error);
      return kExitFailed;
    }
  }
  const Y4mFormat& format = frames->Format();
  summary.width = format.width;
  summary.height = format.height;
  summary.bitDepth = format.bitDepth;
  summary.interlaced = interlaced;

  const std::string pluginPath = options.plugin.empty() ? DefaultPluginPath() : options.plugin;
  std::unique_ptr<host::PluginHost> plugin = host::PluginHost::Open(pluginPath, &error);
  if (!plugin) {
    Fail("cannot load the plug-in: " + error);
    return kExitFailed;
  }

  OutputFile output420;
  std::unique_ptr<Y4mWriter> writer420;
  if (!options.write420.empty()) {
    if (!output420.Open(options.write420, &error)) {
      Fail(error);
      return kExitFailed;
    }
    writer420 = std::make_unique<Y4mWriter>(output420.Stream());
    if (!writer420->WriteHeader(Format420(format, interlaced))) {
      Fail(options.write420 + ": " + WriteErrorMessage(errno));
      return kExitFailed;
    }
  }

  SettingComparison comparison(*plugin, interlaced);
  Progress progress("quorvel compare", options.quiet);
  Planes frame, pictureSource, picture420;
  bool pictureFrameSeen = false;
  for (;;) {
    const Y4mReader::Result r = frames->Next(&frame, &error);
    if (r == Y4mReader::Result::kEnd) break;
    if (r == Y4mReader::Result::kError) {
      progress.Clear();
      Fail(summary.source + ": " + error);
      return kExitFailed;
    }
    comparison.AddFrame(frame);
    if (comparison.Frames() - 1 == options.frame && !options.png.empty()) {
      pictureSource = frame;
      picture420 = comparison.Last420();
      pictureFrameSeen = true;
    }
    if (writer420 && !writer420->WriteFrame(comparison.Last420())) {
      progress.Clear();
      Fail(options.write420 + ": " + WriteErrorMessage(errno));
      return kExitFailed;
    }
    progress.Update(comparison.Frames());
  }
  summary.frames = comparison.Frames();
  progress.Clear();
  if (summary.frames == 0) {
    Fail(summary.source + ": no frames to compare");
    return kExitFailed;
  }
  if (writer420 && !output420.Commit(&error)) {
    Fail(error);
    return kExitFailed;
  }

  const std::vector<SettingScore> scores = comparison.Scores(format.bitDepth);
  const std::string report =
      options.json ? FormatJson(summary, scores) : FormatTable(summary, scores);
  std::fputs(report.c_str(), stdout);
  if (std::fflush(stdout) != 0) {
    Fail(WriteErrorMessage(errno));
    return kExitFailed;
  }
  progress.Finish(summary.frames);

  if (!options.png.empty()) {
    if (!pictureFrameSeen) {
      Fail("no picture: frame " + std::to_string(options.frame) + " is beyond the last (" +
           std::to_string(summary.frames) + " frames)");
      return kExitFailed;
    }
    if (!WritePicture(options, summary, &comparison, scores, pictureSource, picture420, &error)) {
      Fail(error);
      return kExitFailed;
    }
  }
  return kExitOk;
}

}  // namespace quorvel::cli
