// Row kernels of the conversions between planar samples and the host buffer.
// Each handles columns 0 .. w-1 of one row and touches nothing beyond them.
// Spread rows map samples with SampleToHost and take chroma sample i to
// columns 2i and 2i + 1; gather rows map back with HostToSample (rounded,
// clamped). The suffix names the instruction set; the C versions are the
// reference the others match bit for bit.
#pragma once

#include <cstdint>

#include "cli/stream/host_mapping.h"
#include "plugin/records.h"

namespace quorvel::cli {

// 8-bit samples: (s - 128) * 128.
using SpreadRow8Fn = void(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t w,
                          YccPixel* dst);
using GatherRow8Fn = void(const YccPixel* src, int32_t w, uint8_t* y, uint8_t* cb, uint8_t* cr);
// 9- to 16-bit samples: (s - 2^(bits-1)) * 2^(15-bits), s - 32768 at 16 bits.
using SpreadRow16Fn = void(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, int32_t w,
                           int bits, YccPixel* dst);
using GatherRow16Fn = void(const YccPixel* src, int32_t w, int bits, uint16_t* y, uint16_t* cb,
                           uint16_t* cr);

SpreadRow8Fn SpreadRow8_C, SpreadRow8_SSSE3;
GatherRow8Fn GatherRow8_C, GatherRow8_SSSE3;
SpreadRow16Fn SpreadRow16_C, SpreadRow16_SSSE3;
GatherRow16Fn GatherRow16_C, GatherRow16_SSSE3;

struct HostRowKernels {
  SpreadRow8Fn* spread8;
  GatherRow8Fn* gather8;
  SpreadRow16Fn* spread16;
  GatherRow16Fn* gather16;
};

// The C rows, or the fastest this CPU runs when `vector` is true.
HostRowKernels HostRowKernelsFor(bool vector);

}  // namespace quorvel::cli
