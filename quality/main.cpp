// quality_check: the plug-in's best setting against zimg's bilinear
// upsampling (and ffmpeg's conversion) on the built-in clip, progressive and
// interlaced, at 8 and 10 bits; exits 1 when the best setting falls more than
// the goal below zimg on any of them.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/plugin_path.h"
#include "cli/clip/synthetic_clip.h"
#include "host/plugin_host.h"
#include "quality/quality_check.h"

namespace {

using namespace quorvel;

const char kUsage[] =
    "usage: quality_check [options]\n"
    "\n"
    "Chroma PSNR of the filter's best setting against bilinear upsampling by zimg\n"
    "of the same 4:2:0 (chroma sited as it was made), and of ffmpeg's\n"
    "-vf format=yuv444p, on the built-in clip progressive and interlaced at 8 and\n"
    "10 bits. Exit status 1 when the best setting is more than the goal below zimg.\n"
    "\n"
    "  --goal DB        how far below zimg the best setting may be (default 0.05)\n"
    "  --ffmpeg PATH    the ffmpeg to run (default: ffmpeg on PATH, if any)\n"
    "  --no-ffmpeg      leave ffmpeg out\n"
    "  --plugin PATH    the plug-in library (default: libquorvel.so beside this program)\n"
    "  -h, --help       this text\n";

bool OnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    dirs = colon == std::string_view::npos ? "" : dirs.substr(colon + 1);
  }
  return false;
}

std::string Db(double v, bool sign = false) {
  if (std::isinf(v)) return v > 0 ? "exact" : "-inf";
  char text[32];
  std::snprintf(text, sizeof text, sign ? "%+.3f dB" : "%.2f dB", v);
  return text;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "quality_check: %s\nTry 'quality_check --help'.\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double goal = 0.05;
  std::string ffmpeg = "ffmpeg", plugin;
  bool ffmpegNamed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--no-ffmpeg") {
      ffmpeg.clear();
    } else if (arg == "--ffmpeg" && hasValue) {
      ffmpeg = argv[++i];
      ffmpegNamed = true;
    } else if (arg == "--plugin" && hasValue) {
      plugin = argv[++i];
    } else if (arg == "--goal" && hasValue) {
      char* end = nullptr;
      goal = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(goal >= 0)) return Usage("--goal takes decibels from 0");
    } else {
      return Usage("unknown option or missing value: \"" + std::string(arg) + "\"");
    }
  }
  std::string note;
  if (!ffmpeg.empty() && !ffmpegNamed && !OnPath(ffmpeg)) {
    note = "(ffmpeg is not installed: its column is left out)\n";
    ffmpeg.clear();
  }

  std::string error;
  const std::unique_ptr<host::PluginHost> host =
      host::PluginHost::Open(plugin.empty() ? cli::DefaultPluginPath() : plugin, &error);
  if (!host) {
    std::fprintf(stderr, "quality_check: cannot load the plug-in: %s\n", error.c_str());
    return 1;
  }

  std::printf(
      "quality_check: the built-in clip, %dx%d, %lld frames, subsampled to 4:2:0 as quorvel\n"
      "compare makes it and rebuilt three ways; chroma PSNR against the 4:4:4 source.\n%s\n",
      cli::kClipWidth, cli::kClipHeight, static_cast<long long>(cli::kClipFrames), note.c_str());
  std::printf("  %-20s %-24s %10s %15s %16s %18s\n", "clip", "quorvel's best setting", "quorvel",
              "zimg bilinear", "quorvel - zimg", "ffmpeg yuv444p");
  double worst = INFINITY;
  for (const int bits : {8, 10}) {
    for (const bool interlaced : {false, true}) {
      quality::QualityFigures f;
      if (!quality::MeasureQuality(*host, {bits, interlaced}, ffmpeg, &f, &error)) {
        std::fprintf(stderr, "quality_check: %s\n", error.c_str());
        return 1;
      }
      const double margin = f.quorvel - f.zimg;
      worst = std::min(worst, margin);
      const std::string clip =
          std::to_string(bits) + "-bit " + (interlaced ? "interlaced" : "progressive");
      std::printf("  %-20s %-24s %10s %15s %16s %18s\n", clip.c_str(),
                  quality::QuorvelOptions(f.best).c_str(), Db(f.quorvel).c_str(),
                  Db(f.zimg).c_str(), Db(margin, true).c_str(),
                  f.ffmpeg ? Db(*f.ffmpeg).c_str() : "-");
      std::fflush(stdout);
    }
  }
  const bool met = worst >= -goal;
  std::printf("\nGoal, the best setting at most %.3g dB below zimg bilinear on every clip: %s "
              "(closest %s).\n",
              goal, met ? "met" : "MISSED", Db(worst, true).c_str());
  return met ? 0 : 1;
}
