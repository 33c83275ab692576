// How a stream sample is held in the host's signed 16-bit buffer, and back.
//
// A sample s of b bits below 16 is held as (s - 2^(b-1)) * 2^(15-b): centred on
// zero, spanning -16384 .. 16384 - 2^(15-b) at every depth, with 15 - b bits
// below the sample's unit, so the filter's averages and blends keep their
// fractions, and a bit of headroom above. 16-bit samples are held as
// s - 32768. On the way back a value is rounded to the nearest sample, halves
// up (towards +infinity, the same rule for every value and component), and
// clamped to 0 .. 2^b - 1. Lossless for samples that were not changed; the
// filter's output lies within the range of its inputs, so the clamp only
// catches values that another plug-in left outside. Same for Y, Cb and Cr.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quorvel::cli {

// The sample that sits at zero in the host buffer.
inline int SampleBias(int bits) { return 1 << (bits - 1); }

// Bits of a host value below one sample unit: 15 - b below 16 bits, none at 16.
constexpr int HostFractionBits(int bits) { return bits < 16 ? 15 - bits : 0; }

inline int16_t SampleToHost(uint16_t sample, int bits) {
  return static_cast<int16_t>((sample - SampleBias(bits)) * (1 << HostFractionBits(bits)));
}

inline uint16_t HostToSample(int16_t value, int bits) {
  const int f = HostFractionBits(bits);
  // floor(value / 2^f + 1/2): to nearest, halves up (the arithmetic shift floors).
  const int units = f == 0 ? value : (value + (1 << (f - 1))) >> f;
  return static_cast<uint16_t>(std::clamp(units + SampleBias(bits), 0, (1 << bits) - 1));
}

}  // namespace quorvel::cli
