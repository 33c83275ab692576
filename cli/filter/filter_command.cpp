#include "cli/filter/filter_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/stream/host_buffer.h"
#include "cli/stream/output_file.h"
#include "cli/common/plugin_path.h"
#include "cli/common/progress.h"
#include "cli/stream/y4m.h"
#include "host/plugin_host.h"

namespace quorvel::cli {

namespace {

constexpr size_t kInputBufferBytes = size_t{1} << 20;

// The value of an option given as "-v 3", "-v3", "--vertical 3" or "--vertical=3".
// Returns false when `arg` is not this option.
bool OptionValue(int argc, char** argv, int* i, std::string_view shortName,
                 std::string_view longName, std::string* value, bool* missing) {
  const std::string_view arg = argv[*i];
  std::string_view rest;
  if (!shortName.empty() && arg.substr(0, shortName.size()) == shortName) {
    rest = arg.substr(shortName.size());
  } else if (arg.substr(0, longName.size()) == longName &&
             (arg.size() == longName.size() || arg[longName.size()] == '=')) {
    rest = arg.substr(longName.size());
    if (!rest.empty()) rest.remove_prefix(1);  // '='
    if (rest.empty() && arg.size() > longName.size()) {
      *missing = true;
      return true;
    }
  } else {
    return false;
  }
  if (!rest.empty()) {
    *value = rest;
  } else if (*i + 1 < argc) {
    *value = argv[++*i];
  } else {
    *missing = true;
  }
  return true;
}

// The scan the filter uses: the option, else the stream's I tag.
bool ChooseInterlaced(char scan, char interlace, bool* interlaced, std::string* error) {
  if (scan != 0) {
    *interlaced = scan == 'i';
    return true;
  }
  switch (interlace) {
    case 'p':
    case '?':
      *interlaced = false;
      return true;
    case 't':
    case 'b':
      *interlaced = true;
      return true;
    default:
      *error =
          "the stream says its frames are mixed progressive and interlaced (Im); "
          "choose --progressive or --interlaced";
      return false;
  }
}

std::string Describe(const Y4mFormat& f, bool interlaced, const FilterOptions& o) {
  return std::to_string(f.width) + "x" + std::to_string(f.height) + " 4:2:0 " +
         std::to_string(f.bitDepth) + "-bit " + (interlaced ? "interlaced" : "progressive") +
         ", vertical " + std::to_string(o.vertical) + ", horizontal " +
         (o.horizontal ? "on" : "off");
}

void Fail(const std::string& message) { std::fprintf(stderr, "quorvel: %s\n", message.c_str()); }

// Closes a stream that the command opened itself.
struct InputCloser {
  void operator()(std::FILE* f) const {
    if (f != stdin) std::fclose(f);
  }
};

}  // namespace

const char* FilterUsage() {
  return "usage: quorvel [options] INPUT OUTPUT\n"
         "       quorvel compare ...\n"
         "Runs the chroma filter over a 4:2:0 YUV4MPEG2 stream and writes it as 4:4:4.\n"
         "INPUT and OUTPUT are files, or - for standard input and output.\n"
         "  -v, --vertical N   vertical method 0..3 (0: off; default 0)\n"
         "  -H, --horizontal   rebuild the odd chroma columns too\n"
         "  --progressive      progressive rules (default: from the stream's I tag)\n"
         "  --interlaced       interlaced rules, field by field\n"
         "  --plugin PATH      the plug-in library (default: libquorvel.so beside quorvel)\n"
         "  -q, --quiet        no progress and no summary on standard error\n"
         "  -h, --help         this text\n";
}

bool ParseFilterOptions(int argc, char** argv, FilterOptions* options, bool* help,
                        std::string* error) {
  *help = false;
  std::vector<std::string> positional;
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (endOfOptions || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.emplace_back(arg);
      continue;
    }
    std::string value;
    bool missing = false;
    if (arg == "--") {
      endOfOptions = true;
    } else if (arg == "-h" || arg == "--help") {
      *help = true;
      return true;
    } else if (arg == "-q" || arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "-H" || arg == "--horizontal") {
      options->horizontal = true;
    } else if (arg == "--progressive" || arg == "--interlaced") {
      const char scan = arg == "--progressive" ? 'p' : 'i';
      if (options->scan != 0 && options->scan != scan) {
        *error = "--progressive and --interlaced exclude each other";
        return false;
      }
      options->scan = scan;
    } else if (OptionValue(argc, argv, &i, "-v", "--vertical", &value, &missing)) {
      if (missing) {
        *error = "--vertical needs a value 0..3";
        return false;
      }
      if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
        *error = "--vertical takes 0, 1, 2 or 3, not \"" + value + "\"";
        return false;
      }
      options->vertical = value[0] - '0';
    } else if (OptionValue(argc, argv, &i, "", "--plugin", &value, &missing)) {
      if (missing || value.empty()) {
        *error = "--plugin needs a path";
        return false;
      }
      options->plugin = value;
    } else {
      *error = "unknown option " + std::string(arg);
      return false;
    }
  }
  if (positional.size() != 2) {
    *error = positional.size() < 2 ? "needs an INPUT and an OUTPUT (- for standard input/output)"
                                   : "too many arguments: \"" + positional[2] + "\"";
    return false;
  }
  options->input = positional[0];
  options->output = positional[1];
  return true;
}

int RunFilter(int argc, char** argv) {
  FilterOptions options;
  bool help = false;
  std::string error;
  if (!ParseFilterOptions(argc, argv, &options, &help, &error)) {
    Fail(error);
    std::fputs("Try 'quorvel --help'.\n", stderr);
    return kExitUsage;
  }
  if (help) {
    std::fputs(FilterUsage(), stdout);
    return kExitOk;
  }
  IgnoreBrokenPipe();

  // The input.
  std::unique_ptr<std::FILE, InputCloser> in;
  const std::string inputName = options.input == "-" ? "standard input" : options.input;
  if (options.input == "-") {
    if (isatty(STDIN_FILENO) == 1) {
      Fail("standard input is a terminal; pipe a YUV4MPEG2 stream in or name a file");
      return kExitFailed;
    }
    in.reset(stdin);
  } else {
    struct stat st;
    if (stat(options.input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      Fail(inputName + " is a directory");
      return kExitFailed;
    }
    in.reset(std::fopen(options.input.c_str(), "rb"));
    if (!in) {
      Fail("cannot open " + inputName + ": " + std::strerror(errno));
      return kExitFailed;
    }
  }
  std::setvbuf(in.get(), nullptr, _IOFBF, kInputBufferBytes);
  WidenPipe(fileno(in.get()));

  // The plug-in.
  const std::string pluginPath = options.plugin.empty() ? DefaultPluginPath() : options.plugin;
  std::unique_ptr<host::PluginHost> plugin = host::PluginHost::Open(pluginPath, &error);
  if (!plugin) {
    Fail("cannot load the plug-in: " + error);
    return kExitFailed;
  }

  // The stream's header and what it means for the filter.
  Y4mReader reader(in.get());
  Y4mFormat format;
  if (!reader.ReadHeader(&format, &error)) {
    Fail(inputName + ": " + error);
    return kExitFailed;
  }
  if (format.chroma444) {
    Fail(inputName + ": the stream is 4:4:4 (C" + format.colorTag +
         "); the filter takes 4:2:0: C420jpeg, C420mpeg2, C420paldv, C420 or none (8-bit), "
         "C420p9 .. C420p16");
    return kExitFailed;
  }
  bool interlaced = false;
  if (!ChooseInterlaced(options.scan, format.interlace, &interlaced, &error)) {
    Fail(inputName + ": " + error);
    return kExitFailed;
  }
  host::Controls controls;
  controls.vertical = options.vertical;
  controls.horizontal = options.horizontal ? 1 : 0;
  controls.progressive = interlaced ? 0 : 1;

  const int32_t w = format.width, h = format.height;
  Y4mFormat outFormat = format;
  outFormat.chroma444 = true;
  outFormat.colorTag.clear();
  const size_t outBytes = static_cast<size_t>(FrameBytes(outFormat));
  std::vector<YccPixel> buffer;
  std::vector<uint16_t> out;  // the output frame as stored; uint16_t keeps 16-bit samples aligned
  try {
    buffer.resize(static_cast<size_t>(w) * h);
    out.resize((outBytes + 1) / 2);
  } catch (const std::bad_alloc&) {
    Fail("out of memory for a " + std::to_string(w) + "x" + std::to_string(h) + " frame");
    return kExitFailed;
  }

  // The output, opened only once the input is known to be usable.
  OutputFile output;
  if (!output.Open(options.output, &error)) {
    Fail(error);
    return kExitFailed;
  }
  Y4mWriter writer(output.Stream());
  Progress progress("quorvel", options.quiet);
  if (!writer.WriteHeader(outFormat)) {
    Fail(WriteErrorMessage(errno));
    return kExitFailed;
  }

  int64_t frames = 0;
  bool inputFailed = false;
  for (;;) {
    const Y4mReader::Result r = reader.ReadRawFrame(&error);
    if (r == Y4mReader::Result::kEnd) break;
    if (r == Y4mReader::Result::kError) {
      inputFailed = true;
      break;
    }
    SpreadStoredToHost(reader.Raw(), w, h, format.bitDepth, interlaced, buffer.data(), w);
    plugin->Process(controls, buffer.data(), w, h, w);
    GatherHostToStored(buffer.data(), w, w, h, format.bitDepth, out.data());
    if (!writer.WriteRawFrame(out.data(), outBytes)) {
      const int err = errno;
      progress.Clear();
      Fail(WriteErrorMessage(err) + " after " + std::to_string(frames) + " frames");
      return kExitFailed;
    }
    progress.Update(++frames);
  }

  // A bad frame ends the stream: the complete frames before it make a
  // well-formed output, which is kept.
  std::string commitError;
  if (!output.Commit(&commitError)) {
    progress.Clear();
    Fail(commitError);
    return kExitFailed;
  }
  if (inputFailed) {
    progress.Clear();
    Fail(inputName + ": " + error + " (the " + std::to_string(frames) +
         " complete frames before it were written)");
    return kExitFailed;
  }
  progress.Finish(frames, ", " + Describe(format, interlaced, options));
  return kExitOk;
}

}  // namespace quorvel::cli
