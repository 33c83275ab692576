// The quality check: on a piece of 4:4:4 material (a version of the built-in
// clip, or a file), how close the plug-in's best setting comes to a
// resampling library's bilinear upsampling of the same 4:2:0. Each frame is
// subsampled as `quorvel compare` does it; its chroma is rebuilt by every
// setting of the plug-in (the best one is kept, as compare picks it), by zimg
// (bilinear, told the siting) and, if asked, by ffmpeg's plain conversion to
// 4:4:4 at the material's depth; each is scored against the source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/scoring/setting_scores.h"
#include "host/plugin_host.h"
#include "quality/source_clip.h"

namespace quorvel::quality {

// Chroma PSNRs (of the mean of the Cb and Cr MSEs, over every frame), in dB.
struct QualityFigures {
  int64_t frames = 0;
  cli::Setting best;
  double quorvel = 0;
  double zimg = 0;
  std::optional<double> ffmpeg;  // when an ffmpeg was named
};

// `clip` is read from its first frame (twice with ffmpeg); `interlaced`: how
// the material is subsampled. `ffmpeg`: the program to run (found on PATH),
// or empty for none. False with a message when the clip cannot be read or
// has no frames, zimg refuses, ffmpeg fails or a temporary file cannot be
// written.
bool MeasureQuality(const host::PluginHost& plugin, SourceClip* clip, bool interlaced,
                    const std::string& ffmpeg, QualityFigures* figures, std::string* error);

}  // namespace quorvel::quality
