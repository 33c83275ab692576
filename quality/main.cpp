// quality_check: the plug-in's best setting against zimg's bilinear
// upsampling (and ffmpeg's conversion) on the built-in clip, progressive and
// interlaced, at 8 and 10 bits, or on a 4:4:4 file; exits 1 when the best
// setting falls more than the goal below zimg on any of them.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/exit_codes.h"
#include "cli/common/messages.h"
#include "cli/common/options.h"
#include "cli/common/plugin.h"
#include "cli/common/scan.h"
#include "cli/compare/report.h"
#include "quality/quality_check.h"
#include "quality/source_clip.h"

namespace {

using namespace quorvel;

// Compares chroma PSNR figures clip by clip and turns the worst margin into the exit status. main
// takes the settings from ParseQualityOptions, lets OpenClips fill two parallel vectors, clips and
// their scans, loads the plug-in, then measures each clip and prints one table row for it. Options
// are settled before a clip is opened, so a usage error costs no measuring. An empty ffmpeg string
// is the signal, from parsing through to MeasureQuality, that its column is left out.
constexpr std::string_view kCommand = "quality_check";

const char kUsage[] =
    "usage: quality_check [options] [SOURCE.y4m]\n"
    "\n"
    "Chroma PSNR of the filter's best setting against bilinear upsampling by zimg\n"
    "of the same 4:2:0 (chroma sited as it was made), and of ffmpeg's\n"
    "-vf format=yuv444p, on a 4:4:4 YUV4MPEG2 source subsampled as quorvel compare\n"
    "does it, or without SOURCE on the built-in clip progressive and interlaced at\n"
    "8 and 10 bits. Exit status 1 when the best setting is more than the goal below\n"
    "zimg.\n"
    "\n"
    "  --progressive    subsample SOURCE as whole frames (default: from its I tag)\n"
    "  --interlaced     subsample SOURCE field by field\n"
    "  --goal DB        how far below zimg the best setting may be (default 0.05)\n"
    "  --ffmpeg PATH    the ffmpeg to run (default: ffmpeg on PATH, if any)\n"
    "  --no-ffmpeg      leave ffmpeg out\n"
    "  --plugin PATH    the plug-in library (default: libquorvel.so beside this program)\n"
    "  -h, --help       this text\n";

// Decides whether the default ffmpeg can be run before any work starts. A name with a slash is
// tested as a path by itself; any other is tried in each PATH directory in turn. An unset PATH
// finds nothing.
bool OnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    // When no colon is left, substr takes the whole remainder. Empty entries are skipped:
    // "/usr/bin::/bin" tries /usr/bin and then /bin.
    const std::string dir(dirs.substr(0, colon));
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    dirs = colon == std::string_view::npos ? "" : dirs.substr(colon + 1);
  }
  return false;
}

// Formats a figure or, with sign, a margin, which gets a third decimal because goals are
// hundredths of a dB: 41.237 gives "41.24 dB", a margin of -0.034 gives "-0.034 dB". Infinity, the
// PSNR of an error-free result, has to be caught first to print as a word.
std::string Db(double v, bool sign = false) {
  if (std::isinf(v)) return v > 0 ? "exact" : "-inf";
  char text[32];
  std::snprintf(text, sizeof text, sign ? "%+.3f dB" : "%.2f dB", v);
  return text;
}

// What the command line asks for.
struct QualityOptions {
  double goal = 0.05;
  std::string ffmpeg = "ffmpeg", plugin, source;
  // ffmpegNamed separates a program the user asked for from the default name, which may be dropped
  // when it is not found.
  bool noFfmpeg = false, ffmpegNamed = false;
  // 0 means neither scan option was given.
  char scan = 0;
  std::string note;  // said under the heading
};

// Parses the command line; an exit status when the program stops there.
std::optional<int> ParseQualityOptions(int argc, char** argv, QualityOptions* o) {
  auto takeGoal = [o](const std::string& v, std::string* error) {
    char* end = nullptr;
    o->goal = std::strtod(v.c_str(), &end);
    // strtod leaves end at the first character it could not use, so "0.1dB" is refused at the d.
    // NaN fails the >= test and is refused too.
    if (*end == '\0' && o->goal >= 0) return true;
    *error = "--goal takes decibels from 0, not \"" + v + "\"";
    return false;
  };
  auto takeFfmpeg = [o](const std::string& v, std::string*) {
    o->ffmpeg = v;
    o->ffmpegNamed = true;
    return true;
  };
  std::vector<cli::Option> options = cli::ScanOptions(&o->scan);
  options.insert(options.end(), {
                                    cli::ValueOption({}, "--goal", takeGoal),
                                    cli::ValueOption({}, "--ffmpeg", takeFfmpeg),
                                    cli::SwitchOption({}, "--no-ffmpeg", &o->noFfmpeg),
                                    cli::TextOption("--plugin", &o->plugin),
                                });
  std::vector<std::string> positional;
  bool help = false;
  std::string error;
  if (!cli::ParseOptions(argc, argv, options, cli::UnknownOptionQuoted, &positional, &help, &error))
    return cli::FailUsage(kCommand, error);
  if (help) return cli::WriteUsage(kCommand, kUsage);
  if (positional.size() > 1)
    return cli::FailUsage(kCommand, "one source at most, not \"" + positional[0] + "\" and \"" +
                                        positional[1] + "\"");
  o->source = positional.empty() ? "" : positional[0];
  if (o->source.empty() && o->scan != 0)
    return cli::FailUsage(kCommand, "--progressive and --interlaced are for a SOURCE");
  // --no-ffmpeg wins even when --ffmpeg is also given. Only the default name is looked up here; a
  // named program stays set, so that a wrong path shows up as an error when it is run instead of
  // as a missing column.
  if (o->noFfmpeg) {
    o->ffmpeg.clear();
  } else if (!o->ffmpegNamed && !OnPath(o->ffmpeg)) {
    o->note = "(ffmpeg is not installed: its column is left out)\n";
    o->ffmpeg.clear();
  }
  // Has to follow the ffmpeg decision above: standard input cannot be read a second time, but "-"
  // is accepted once ffmpeg is out, whether by option or because it was not found.
  if (o->source == "-" && !o->ffmpeg.empty())
    return cli::FailUsage(kCommand,
                          "ffmpeg's figure reads the source twice: name a file, "
                          "or leave ffmpeg out with --no-ffmpeg");
  return std::nullopt;
}

// The built-in clip's four versions, or the source; each one's scan.
bool OpenClips(const QualityOptions& o, std::vector<std::unique_ptr<quality::SourceClip>>* clips,
               std::vector<bool>* scans, std::string* error) {
  if (o.source.empty()) {
    // Gives 8-bit progressive, 8-bit interlaced, then the same two at 10 bits. Both vectors grow
    // together, since main pairs them by index.
    for (const int bits : {8, 10})
      for (const bool interlaced : {false, true}) {
        clips->push_back(std::make_unique<quality::SourceClip>(interlaced, bits));
        scans->push_back(interlaced);
      }
    return true;
  }
  clips->push_back(std::make_unique<quality::SourceClip>(o.source));
  bool interlaced = false;
  // Open comes first because it reads the header that holds the interlace tag ChooseInterlaced is
  // given.
  if (!(*clips)[0]->Open(error) ||
      !cli::ChooseInterlaced(o.scan, (*clips)[0]->Format().interlace, &interlaced, error))
    return false;
  scans->push_back(interlaced);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QualityOptions o;
  // Tests whether a status is present, not its value, so a status of 0 also ends the program here.
  if (const std::optional<int> stop = ParseQualityOptions(argc, argv, &o)) return *stop;
  std::vector<std::unique_ptr<quality::SourceClip>> clips;
  std::vector<bool> scans;
  std::string error;
  if (!OpenClips(o, &clips, &scans, &error)) return cli::Fail(kCommand, error);
  const std::unique_ptr<host::PluginHost> host = cli::LoadPlugin(o.plugin, &error);
  if (!host) return cli::Fail(kCommand, error);

  const cli::Y4mFormat& first = clips[0]->Format();
  std::printf(
      "quality_check: %s, %dx%d, subsampled to 4:2:0 as quorvel compare makes it\n"
      "and rebuilt three ways; chroma PSNR against the 4:4:4 source over every frame.\n%s\n",
      clips[0]->Name().c_str(), first.width, first.height, o.note.c_str());
  std::printf("  %-20s %-24s %10s %15s %16s %18s\n", "clip", "quorvel's best setting", "quorvel",
              "zimg bilinear", "quorvel - zimg", "ffmpeg yuv444p");
  // Starts above every finite margin, so the first one measured replaces it.
  double worst = INFINITY;
  for (size_t i = 0; i < clips.size(); ++i) {
    quality::QualityFigures f;
    // A failure on one clip ends the run without a verdict; the rows already printed stay.
    if (!quality::MeasureQuality(*host, clips[i].get(), scans[i], o.ffmpeg, &f, &error))
      return cli::Fail(kCommand, error);
    const double margin = f.quorvel - f.zimg;
    // The order of the arguments matters. If both results are exact, the margin is infinity minus
    // infinity, a NaN; std::min then returns its first argument and worst is kept.
    worst = std::min(worst, margin);
    const std::string clip = std::to_string(clips[i]->Format().bitDepth) + "-bit " +
                             (scans[i] ? "interlaced" : "progressive");
    std::printf("  %-20s %-24s %10s %15s %16s %18s\n", clip.c_str(),
                cli::JoinOptions(f.best).c_str(), Db(f.quorvel).c_str(), Db(f.zimg).c_str(),
                Db(margin, true).c_str(), f.ffmpeg ? Db(*f.ffmpeg).c_str() : "-");
    // Shows the row before the next clip's measuring begins, even when the output goes to a pipe.
    std::fflush(stdout);
  }
  // With the default goal of 0.05, a worst margin of -0.03 meets it and -0.08 misses it. One clip
  // below the limit is enough to miss.
  const bool met = worst >= -o.goal;
  std::printf("\nGoal, the best setting at most %.3g dB below zimg bilinear%s: %s (closest %s).\n",
              o.goal, clips.size() > 1 ? " on every clip" : "", met ? "met" : "MISSED",
              Db(worst, true).c_str());
  return met ? cli::kExitOk : cli::kExitFailed;
}
