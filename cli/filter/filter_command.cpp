#include "cli/filter/filter_command.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "cli/common/media_options.h"
#include "cli/common/messages.h"
#include "cli/common/options.h"
#include "cli/common/plugin.h"
#include "cli/common/progress.h"
#include "cli/common/scan.h"
#include "cli/common/system.h"
#include "cli/filter/auto_setting.h"
#include "cli/language/translate.h"
#include "cli/stream/host_buffer.h"
#include "cli/stream/input_file.h"
#include "cli/stream/output_file.h"
#include "cli/stream/pipe.h"
#include "cli/stream/same_file.h"
#include "cli/stream/video_output.h"
#include "cli/stream/y4m.h"
#include "host/plugin_host.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kCommand = "quorvel";

// The input stream as the filter takes it: 4:2:0, progressive or interlaced.
struct FilterInput {
  std::string name;  // for messages: the path, or "standard input"
  Y4mFormat format;
  bool interlaced = false;
};

// Reads the header; false with a message naming the input.
// A file ffmpeg decodes has its scan from its own field order where it gives
// one, which ffmpeg's YUV4MPEG2 tag does not always keep.
bool ReadFilterInput(const InputFile& in, Y4mReader* reader, char scan, const StreamFacts& facts,
                     FilterInput* input, std::string* error) {
  if (!reader->ReadHeader(&input->format, error)) {
    *error = input->name + ": " + InputFailure(in, *error);
    return false;
  }
  if (facts.interlace != '?') input->format.interlace = facts.interlace;
  if (input->format.chroma444) {
    *error =
        Tr("%1$s: the stream is 4:4:4 (C%2$s); the filter takes 4:2:0: C420jpeg, C420mpeg2, "
           "C420paldv, C420 or none (8-bit), C420p9 .. C420p16",
           input->name, input->format.colorTag);
    return false;
  }
  if (!ChooseInterlaced(scan, input->format.interlace, &input->interlaced, error)) {
    *error = input->name + ": " + *error;
    return false;
  }
  return true;
}

// The output stream: 4:4:4 at the input's depth, the rest of its header kept.
Y4mFormat OutputFormat(const Y4mFormat& input) {
  Y4mFormat f = input;
  f.chroma444 = true;
  f.colorTag.clear();
  return f;
}

// The host buffer and one output frame as stored, allocated once per run.
struct FrameBuffers {
  std::vector<YccPixel> host;
  std::vector<uint16_t> out;  // uint16_t keeps 16-bit samples aligned
  size_t outBytes = 0;

  bool Allocate(const Y4mFormat& outFormat, std::string* error) {
    const int32_t w = outFormat.width, h = outFormat.height;
    outBytes = static_cast<size_t>(FrameBytes(outFormat));
    try {
      host.resize(static_cast<size_t>(w) * h);
      out.resize((outBytes + 1) / 2);
    } catch (const std::bad_alloc&) {
      *error = Tr("out of memory for a %1$dx%2$d frame", w, h);
      return false;
    }
    return true;
  }
};

host::Controls FilterControls(const FilterOptions& o, bool interlaced) {
  host::Controls controls;
  controls.vertical = o.vertical;
  controls.horizontal = o.horizontal ? 1 : 0;
  // The stream is spread as its scan says; the check box follows the scan
  // unless --rule picks the other rule, as a host user may.
  const bool progressiveRule = o.rule != 0 ? o.rule == 'p' : !interlaced;
  controls.progressive = progressiveRule ? 1 : 0;
  return controls;
}

// What the run was, for the summary: "64x48 4:2:0 8-bit progressive,
// vertical 1, horizontal off", and the rule when --rule changed it.
std::string Describe(const FilterInput& in, const FilterOptions& o) {
  const Y4mFormat& f = in.format;
  const std::string run =
      Tr("%1$dx%2$d 4:2:0 %3$d-bit %4$s, vertical %5$d, horizontal %6$s", f.width, f.height,
         f.bitDepth, in.interlaced ? Tr("interlaced") : Tr("progressive"), o.vertical,
         o.horizontal ? Tr("on") : Tr("off"));
  if (o.rule == 0 || (o.rule == 'i') == in.interlaced) return run;
  return o.rule == 'i' ? Tr("%1$s, interlaced rule", run) : Tr("%1$s, progressive rule", run);
}

// What ffmpeg is asked for when OUTPUT is a container: the input's other
// streams beside the filtered video, when the input is a file ffmpeg read.
EncodeJob EncodeJobFor(const FilterOptions& o, const StreamFacts& facts, const FilterInput& in) {
  EncodeJob job;
  if (facts.index >= 0) job.source = o.input;
  job.facts = facts;
  job.bitDepth = in.format.bitDepth;
  job.interlace = in.interlaced ? (in.format.interlace == 'b' ? 'b' : 't') : 'p';
  job.encode = o.encodeWords;
  return job;
}

// -v auto: the setting compare recommends for the input, from the file read
// on its own, or from the first frames of a pipe (held in *held, to be
// filtered first). It names the vertical method, the horizontal pass, the
// rule and the scan; the choice goes to standard error. False with a message
// when the memory it takes is not there.
bool ChooseSetting(FilterOptions* o, Y4mReader* reader, const host::PluginHost& plugin,
                   FilterInput* input, HeldFrames* held, std::string* memoryError) {
  Advice advice;
  std::string error;
  const bool file = o->input != "-" && KindOfPath(o->input) == PathKind::kFile;
  if (!ChoosingMemoryWithin(input->format, !file, memoryError)) return false;
  const bool advised =
      file ? AdviseOnFile(o->input, input->name, o->media, o->scan, plugin, &advice, &error)
           : AdviseOnFirstFrames(reader, input->format, o->scan, plugin, held, &advice);
  if (!advised || advice.scores.empty()) {
    // Nothing to advise on (no frame, a bad one): the run meets the stream's
    // fault itself and reports it as it would without auto.
    o->vertical = 0;
    return true;
  }
  const Setting& s = advice.scores.front().setting;
  o->vertical = s.vertical;
  o->horizontal = s.horizontal;
  o->rule = s.progressive ? 'p' : 'i';
  input->interlaced = s.interlacedSpread;
  if (!o->quiet)
    WriteText(stderr, std::string(kCommand) + ": " + DescribeChoice(advice, input->name) + "\n");
  return true;
}

// One run over a stream whose header has been read and whose output is open.
class FilterRun {
 public:
  FilterRun(const FilterOptions& options, const FilterInput& input, const InputFile& in,
            Y4mReader* reader, host::PluginHost* plugin, HeldFrames* held)
      : options_(options), input_(input), in_(in), reader_(reader), plugin_(plugin), held_(held) {}

  // Every frame through the plug-in to the output; the exit status. Nothing
  // goes into the output before the first frame has been read, and a run that
  // ends without a complete frame leaves any earlier file as it was.
  int Run(VideoOutput* output, FrameBuffers* buffers) {
    Y4mWriter writer(output->Stream());
    Progress progress(std::string(kCommand), options_.quiet);
    int64_t frames = 0;
    std::string error;
    Y4mReader::Result r;
    const uint8_t* raw = nullptr;
    while ((r = NextRaw(&raw, &error)) == Y4mReader::Result::kFrame) {
      // Sized at the first frame, so that a stream without frames costs nothing.
      if (frames == 0 && !buffers->Allocate(OutputFormat(input_.format), &error))
        return FailKeepingNothing(output, error);
      if (frames == 0 && !writer.WriteHeader(OutputFormat(input_.format)))
        return FailKeepingNothing(output, output->WriteFailure(errno));
      Filter(raw, buffers);
      if (!writer.WriteRawFrame(buffers->out.data(), buffers->outBytes)) {
        const int err = errno;
        progress.Clear();
        // A frame written in part makes no stream worth keeping.
        return FailKeepingNothing(output, TrN("%1$s after %2$d frame", "%1$s after %2$d frames",
                                              frames, output->WriteFailure(err), frames));
      }
      progress.Update(++frames);
    }
    if (r == Y4mReader::Result::kEnd && !InputEndedWell(in_, &error)) r = Y4mReader::Result::kError;
    if (r == Y4mReader::Result::kError) error = InputFailure(in_, error);
    if (r == Y4mReader::Result::kError || frames == 0) progress.Clear();
    if (frames == 0) {
      return FailKeepingNothing(output, r == Y4mReader::Result::kError
                                            ? input_.name + ": " + error
                                            : Tr("%1$s holds no frames", input_.name));
    }
    // A bad frame ends the stream: the complete frames before it make a
    // well-formed output, which is kept.
    std::string commitError;
    if (!output->Commit(frames, &commitError)) {
      progress.Clear();
      return FailKeepingNothing(output, commitError);
    }
    if (r == Y4mReader::Result::kError)
      return Fail(kCommand,
                  TrN("%1$s: %2$s (the %3$d complete frame before it was written to %4$s)",
                      "%1$s: %2$s (the %3$d complete frames before it were written to %4$s)",
                      frames, input_.name, error, frames, output->Name()));
    progress.Finish(frames, Describe(input_, options_));
    return kExitOk;
  }

 private:
  // The next frame as stored: a frame held back for -v auto, else the next read.
  Y4mReader::Result NextRaw(const uint8_t** raw, std::string* error) {
    if (held_->frames.empty()) {
      if (held_->end != Y4mReader::Result::kFrame) {
        *error = held_->error;
        return held_->end;
      }
      const Y4mReader::Result r = reader_->ReadRawFrame(error);
      *raw = reader_->Raw();
      return r;
    }
    current_ = std::move(held_->frames.front());
    held_->frames.pop_front();
    *raw = current_.data();
    return Y4mReader::Result::kFrame;
  }

  // A frame as stored, spread into the host buffer, filtered and gathered.
  void Filter(const uint8_t* raw, FrameBuffers* b) {
    const int32_t w = input_.format.width, h = input_.format.height;
    const int bits = input_.format.bitDepth;
    SpreadStoredToHost(raw, w, h, bits, input_.interlaced, b->host.data(), w);
    plugin_->Process(FilterControls(options_, input_.interlaced), b->host.data(), w, h, w);
    GatherHostToStored(b->host.data(), w, w, h, bits, b->out.data());
  }

  // Fails the run with the output discarded; the message says what that left.
  static int FailKeepingNothing(VideoOutput* output, const std::string& message) {
    output->Discard();
    const std::string left = output->LeftAsItWas();
    return Fail(kCommand, left.empty() ? message : Tr("%1$s; %2$s", message, left));
  }

  const FilterOptions& options_;
  const FilterInput& input_;
  const InputFile& in_;
  Y4mReader* reader_;
  host::PluginHost* plugin_;
  HeldFrames* held_;
  std::vector<uint8_t> current_;  // the held frame being filtered
};

}  // namespace

std::string FilterUsage() {
  return Tr(
      "usage: quorvel [options] INPUT OUTPUT\n"
      "       quorvel compare ...\n"
      "Runs the chroma filter over 4:2:0 video and writes it as 4:4:4.\n"
      "INPUT is a YUV4MPEG2 stream or any video file ffmpeg reads; OUTPUT is a\n"
      "YUV4MPEG2 stream, or a container ffmpeg writes (see --encode). INPUT and OUTPUT\n"
      "are files, or - for standard input and output (YUV4MPEG2).\n"
      "  -v, --vertical N   vertical method 0..3 (0: off), or auto: the setting\n"
      "                     quorvel compare recommends (the default when no -v, -H\n"
      "                     or --rule is given)\n"
      "  -H, --horizontal   rebuild the odd chroma columns too\n"
      "  --progressive      progressive frames: spread whole and filtered by the\n"
      "                     progressive rule (default: from the stream's I tag)\n"
      "  --interlaced       interlaced frames: spread and filtered field by field\n"
      "  --rule RULE        the plug-in's rule alone (check box), progressive or\n"
      "                     interlaced, whatever the scan (default: the scan's)\n"
      "  --plugin PATH      the plug-in library (default: %1$s beside quorvel)\n"
      "%2$s"
      "  --encode \"ARGS\"    with OUTPUT .mkv, .mov, .avi, .nut or .mp4 (written by\n"
      "                     ffmpeg: lossless 4:4:4, the input's audio copied):\n"
      "                     ffmpeg's encoding options instead, e.g. \"-c:v libx264 -crf 16\"\n"
      "  --lang LANG        the messages' language, en or ja (default: the user's)\n"
      "  -q, --quiet        no progress and no summary on standard error\n"
      "  -h, --help         this text\n",
      QUORVEL_PLUGIN_FILE, MediaUsage());
}

bool ParseFilterOptions(int argc, char** argv, FilterOptions* options, bool* help,
                        std::string* error) {
  auto vertical = [options](const std::string& value, std::string* error) {
    if (value == "auto") {
      options->vertical = -1;
      options->autoAsked = true;
      return true;
    }
    if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
      *error = Tr("--vertical takes 0, 1, 2, 3 or auto, not \"%1$s\"", value);
      return false;
    }
    options->vertical = value[0] - '0';
    options->autoAsked = false;
    return true;
  };
  auto rule = [options](const std::string& value, std::string* error) {
    if (value != "progressive" && value != "interlaced") {
      *error = Tr("--rule takes progressive or interlaced, not \"%1$s\"", value);
      return false;
    }
    options->rule = value[0];
    return true;
  };
  std::vector<Option> table = {
      SwitchOption("-q", "--quiet", &options->quiet),
      SwitchOption("-H", "--horizontal", &options->horizontal),
      ValueOption("-v", "--vertical", vertical, Tr("--vertical needs a value 0..3")),
      TextOption("--plugin", &options->plugin, Tr("--plugin needs a path")),
      ValueOption("", "--rule", rule, Tr("--rule takes progressive or interlaced")),
      ValueOption({}, "--encode",
                  [options](const std::string& value, std::string* error) {
                    return SplitEncodeWords(value, &options->encodeWords, error);
                  }),
  };
  for (Option& o : ScanOptions(&options->scan)) table.push_back(std::move(o));
  for (Option& o : MediaOptionTable(&options->media)) table.push_back(std::move(o));
  std::vector<std::string> positional;
  const bool parsed = ParseOptions(argc, argv, table, UnknownOptionPlain, &positional, help, error);
  // "compare" after another option (quorvel -q compare clip.y4m) would make
  // the clip the output of a filter run over a file called compare; said
  // before what else is wrong with the line (compare's own options, one file).
  if (!(parsed && *help) && !positional.empty() && positional[0] == "compare") {
    *error =
        Tr("compare is the command quorvel compare, whose name comes first (quorvel compare "
           "[options] ...); a file called compare is ./compare");
    return false;
  }
  if (!parsed) return false;
  if (*help) return true;
  if (positional.size() != 2) {
    *error = positional.size() < 2
                 ? Tr("needs an INPUT and an OUTPUT (- for standard input/output)")
                 : Tr("too many arguments: \"%1$s\"", positional[2]);
    return false;
  }
  options->input = positional[0];
  options->output = positional[1];
  // -H or --rule alone name a setting (vertical 0 unless -v says); -v auto
  // chooses them itself.
  if (options->vertical < 0 && !options->autoAsked && (options->horizontal || options->rule != 0))
    options->vertical = 0;
  if (options->autoAsked && (options->horizontal || options->rule != 0)) {
    *error = Tr("-v auto chooses -H and --rule itself; give -v 0..3 to set them");
    return false;
  }
  if (!options->encodeWords.empty() && ContainerFor(options->output).empty()) {
    *error = Tr("--encode goes with an OUTPUT in a container (.mkv, .mov, .avi, .nut, .mp4)");
    return false;
  }
  return true;
}

int RunFilter(int argc, char** argv) {
  FilterOptions options;
  auto parse = [&](bool* help, std::string* error) {
    return ParseFilterOptions(argc, argv, &options, help, error);
  };
  if (const std::optional<int> stop = StartCommand(kCommand, FilterUsage(), parse)) return *stop;
  // No output may be a file read (the input, the program, the plug-in): it
  // would be replaced by its own result.
  std::vector<NamedFile> inputs = {{Tr("the input"), options.input}};
  for (NamedFile& file : RunFiles(options.plugin, options.media.tools))
    inputs.push_back(std::move(file));
  std::string distinctError;
  if (!CheckFilesDistinct(inputs, {{Tr("the output"), options.output}}, &distinctError)) {
    Fail(kCommand, distinctError);
    return kExitUsage;
  }
  IgnoreBrokenPipe();
  std::string error;
  StreamFacts facts;
  // A container gets the file's audio as it is: the frames keep its clock.
  MediaOptions media = options.media;
  media.keepTiming = !ContainerFor(options.output).empty();
  const InputFile in = OpenInput(options.input, &error, media, &facts);
  if (!in) return Fail(kCommand, error);
  const std::unique_ptr<host::PluginHost> plugin = LoadPlugin(options.plugin, &error);
  if (!plugin) return Fail(kCommand, error);
  Y4mReader reader(in.get());
  FilterInput input;
  input.name = InputName(options.input);
  if (!ReadFilterInput(in, &reader, options.scan, facts, &input, &error))
    return Fail(kCommand, error);
  // The output, opened (beside its final name) once the input is known to be
  // usable, and before -v auto reads the input for its choice.
  VideoOutput output;
  if (!output.Open(options.output, options.media.tools, EncodeJobFor(options, facts, input),
                   &error))
    return Fail(kCommand, error);
  // -v auto: the setting compare recommends, chosen before anything is written.
  HeldFrames held;
  if (options.vertical < 0 && !ChooseSetting(&options, &reader, *plugin, &input, &held, &error))
    return Fail(kCommand, error);
  // ffmpeg, for a container, is told the scan -v auto may have chosen.
  if (!output.Start(EncodeJobFor(options, facts, input), &error)) return Fail(kCommand, error);
  FrameBuffers buffers;
  return FilterRun(options, input, in, &reader, plugin.get(), &held).Run(&output, &buffers);
}

}  // namespace quorvel::cli
