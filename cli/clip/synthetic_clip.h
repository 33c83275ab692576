// The built-in test clip, made on the fly so that `quorvel compare` runs on a
// fresh machine with no files: 8-bit 4:4:4 with chroma detail of every kind the
// vertical and horizontal methods meet (a colour zone plate, moving coloured
// edges, scrolling coloured lettering, fine diagonal colour lines), all in
// motion. The interlaced version is top field first, its fields half a frame
// apart in time: even rows show the scene at time n, odd rows at n + 1/2.
// Everything is computed from the frame number alone, so every run gives the
// same samples.
#pragma once

#include <cstdint>

#include "cli/stream/y4m.h"

namespace quorvel::cli {

inline constexpr int32_t kClipWidth = 640;
inline constexpr int32_t kClipHeight = 360;
inline constexpr int64_t kClipFrames = 12;

// 640 x 360, 4:4:4, 8 bits (or `bitDepth`, 8 .. 16), 30000:1001, square
// pixels, 'p' or 't'.
Y4mFormat SyntheticClipFormat(bool interlaced, int bitDepth = 8);

// Frame `index` (any index from 0 on; the clip is kClipFrames long), the same
// picture at any depth: each sample rounded to `bitDepth` bits.
void RenderSyntheticFrame(int64_t index, bool interlaced, Planes* out444, int bitDepth = 8);

}  // namespace quorvel::cli
