// The host's frame buffer: full-resolution interleaved signed 16-bit Y, Cb, Cr,
// and the conversions between it and planar stream samples, each one pass.
//
// A sample s of b bits is held as s - 2^(b-1): centred on zero, lossless for 8
// to 16 bits, and in sample units, so the filter's output (always within the
// range of its inputs) maps back without clipping. Values that a plug-in
// leaves outside the range are clamped on the way back.
#pragma once

#include <cstdint>

#include "cli/stream/y4m.h"
#include "plugin/records.h"

namespace quorvel::cli {

// The mapping of a sample of `bitDepth` bits into the host's signed 16-bit value and back
// (lossless; documented in README). Same mapping for Y, Cb and Cr.
int16_t SampleToHost(uint16_t sample, int bitDepth);
uint16_t HostToSample(int16_t value, int bitDepth);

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
