// Progressive or interlaced: what the commands' --progressive and
// --interlaced say, else what the stream's I tag says.
#pragma once

#include <string>
#include <vector>

#include "cli/common/options.h"

namespace quorvel::cli {

// --progressive and --interlaced, which exclude each other: set *scan to 'p'
// or 'i' (it stays 0 when neither is given).
std::vector<Option> ScanOptions(char* scan);

// The scan from the option, else from the I tag: 'p' and '?' progressive, 't'
// and 'b' interlaced; 'm' (mixed) needs the option, and is refused with a
// message without it.
bool ChooseInterlaced(char scan, char interlace, bool* interlaced, std::string* error);

}  // namespace quorvel::cli
