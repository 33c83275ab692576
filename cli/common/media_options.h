// --ffmpeg DIR and --stream N, which every command reading video files takes.
#pragma once

#include <vector>

#include "cli/common/options.h"
#include "cli/stream/input_file.h"

namespace quorvel::cli {

std::vector<Option> MediaOptionTable(MediaOptions* media);

// Their lines of the usage texts.
#define QUORVEL_MEDIA_USAGE                                                         \
  "  --stream N         with several video streams in a file: which one, from 0\n"  \
  "  --ffmpeg DIR       the folder of ffmpeg and ffprobe, which read files other\n" \
  "                     than YUV4MPEG2 (default: $QUORVEL_FFMPEG, else PATH)\n"

}  // namespace quorvel::cli
