// make_test_clip's picture: moving gradients, bars and a soft-edged disc, so
// that chroma has edges, slopes and flat areas; any size, 4:2:0 or 4:4:4, 8
// to 16 bits. Frame `t` is computed from `t` alone.
#pragma once

#include <cstdint>

#include "cli/stream/y4m.h"

namespace quorvel::cli {

// Draws frame `t` into planes sized by ResizePlanes.
void DrawTestPattern(int64_t t, Planes* p);

}  // namespace quorvel::cli
