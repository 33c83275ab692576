// BT.601 colour in studio range (Y 16..235, Cb and Cr 16..240 at 8 bits,
// scaled by 2^(bits-8) above), both ways.
#pragma once

#include <cstdint>

namespace quorvel::cli {

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
};

// For showing a picture: clipped to 0..255 and rounded.
Rgb8 YccToRgb(uint16_t y, uint16_t cb, uint16_t cr, int bitDepth);

struct Ycc {
  uint16_t y = 0, cb = 0, cr = 0;
};

// For making one: r, g, b in 0..1 (gamma-encoded), rounded to `bitDepth` bits.
Ycc RgbToYcc(double r, double g, double b, int bitDepth);

}  // namespace quorvel::cli
