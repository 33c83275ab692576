// The host's frame buffer: full-resolution interleaved signed 16-bit Y, Cb, Cr,
// and the conversions between it and planar stream samples, each one pass.
//
// Samples are held as host_mapping.h says (SampleToHost, HostToSample).
#pragma once

#include <cstdint>

#include "cli/stream/host_mapping.h"
#include "cli/stream/y4m.h"
#include "plugin/records.h"

namespace quorvel::cli {

// Spreads a 4:2:0 frame over a full-resolution host buffer (pitch in pixels >= width) the way a
// host does: progressive repeats each chroma sample over its 2x2 block; interlaced keeps the fields
// apart (chroma line k of each field on that field's rows 2k and 2k+1, i.e. frame rows 4k and 4k+2
// for the even field, 4k+1 and 4k+3 for the odd one); each chroma sample lands in the even column
// and is repeated into the odd one. Odd widths and heights work: an interlaced row whose chroma
// line lies beyond the last one (heights that are not a multiple of 4) takes its field's last
// chroma line.
void SpreadToHost(const Planes& in420, bool interlaced, YccPixel* buffer, int32_t pitch);

// Reads the full-resolution buffer back as 4:4:4 planes (out444 already sized width x height).
void GatherFromHost(const YccPixel* buffer, int32_t pitch, Planes* out444, int bitDepth);

// One row of `width` pixels read back as GatherFromHost reads it: for a
// caller that uses each row while it is in cache.
void GatherRowFromHost(const YccPixel* row, int32_t width, int bitDepth, uint16_t* y, uint16_t* cb,
                       uint16_t* cr);

// The same conversions on samples as a stream stores them: one byte each at 8
// bits, one uint16_t each above. `stored` holds the Y, Cb and Cr planes back
// to back (chroma (w+1)/2 x (h+1)/2 in, w x h out).
void SpreadStoredToHost(const void* stored420, int32_t width, int32_t height, int bitDepth,
                        bool interlaced, YccPixel* buffer, int32_t pitch);
void GatherHostToStored(const YccPixel* buffer, int32_t pitch, int32_t width, int32_t height,
                        int bitDepth, void* stored444);

// The stream chroma line that frame row `row` of a 4:2:0 frame takes.
int32_t ChromaLineForRow(int32_t row, int32_t chromaHeight, bool interlaced);

}  // namespace quorvel::cli
