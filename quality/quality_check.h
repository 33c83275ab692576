// The quality check: on one version of the built-in clip, how close the
// plug-in's best setting comes to a resampling library's bilinear upsampling
// of the same 4:2:0. Each frame is subsampled as `quorvel compare` does it;
// its chroma is rebuilt by every setting of the plug-in (the best one is
// kept, as compare picks it), by zimg (bilinear, told the siting) and, if
// asked, by ffmpeg's plain conversion to 4:4:4 at the clip's depth; each is
// scored against the 4:4:4 source.
#pragma once

#include <optional>
#include <string>

#include "cli/compare/setting_scores.h"
#include "host/plugin_host.h"

namespace quorvel::quality {

struct ClipVersion {
  int bitDepth = 8;  // 8 .. 16
  bool interlaced = false;
};

// Chroma PSNRs (of the mean of the Cb and Cr MSEs, over every frame), in dB.
struct QualityFigures {
  cli::Setting best;
  double quorvel = 0;
  double zimg = 0;
  std::optional<double> ffmpeg;  // when an ffmpeg was named
};

// `ffmpeg`: the program to run (found on PATH), or empty for none. False
// with a message when zimg refuses, ffmpeg fails or a temporary file cannot
// be written.
bool MeasureQuality(const host::PluginHost& plugin, const ClipVersion& clip,
                    const std::string& ffmpeg, QualityFigures* figures, std::string* error);

}  // namespace quorvel::quality
