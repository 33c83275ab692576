// --ffmpeg DIR and --stream N, which every command reading video files takes.
#pragma once

#include <vector>

#include "cli/common/options.h"
#include "cli/stream/input_file.h"

namespace quorvel::cli {

std::vector<Option> MediaOptionTable(MediaOptions* media);

// Their lines of the usage texts.
std::string MediaUsage();

}  // namespace quorvel::cli
