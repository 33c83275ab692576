/*
 * Converts between limited-range YCbCr at 8 to 16 bits and RGB, which comes out as 0..255 but goes
 * in as 0..1. Both directions scale by the bit depth and clamp the result.
 */
#include "cli/graphics/bt601.h"

#include <algorithm>
#include <cmath>

namespace quorvel::cli {
namespace {

uint8_t To8(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Kr = 0.299, Kb = 0.114; luma spans 219 and chroma 224 of 256 steps.
constexpr double kYScale = 255.0 / 219.0;
constexpr double kCScale = 255.0 / 224.0;
constexpr double kCrToR = 2 * (1 - 0.299) * kCScale;
constexpr double kCbToB = 2 * (1 - 0.114) * kCScale;
// Green has no difference signal of its own: its two factors come from solving the luma sum for G.
constexpr double kCbToG = 2 * (1 - 0.114) * 0.114 / 0.587 * kCScale;
constexpr double kCrToG = 2 * (1 - 0.299) * 0.299 / 0.587 * kCScale;

}  // namespace

Rgb8 YccToRgb(uint16_t y, uint16_t cb, uint16_t cr, int bitDepth) {
  const double unit = double(1 << (bitDepth - 8));
  // At 10 bits unit is 4, so y = 940 gives 235, and (235 - 16) * 255 / 219 = 255.
  const double yy = (y / unit - 16) * kYScale;
  const double u = cb / unit - 128, v = cr / unit - 128;
  return Rgb8{To8(yy + kCrToR * v), To8(yy - kCbToG * u - kCrToG * v), To8(yy + kCbToB * u)};
}

Ycc RgbToYcc(double r, double g, double b, int bitDepth) {
  const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
  const double unit = double(1 << (bitDepth - 8));
  const double maxValue = double((1 << bitDepth) - 1);
  // Rounding after scaling keeps the extra bits' precision.
  auto q = [&](double v) { return uint16_t(std::clamp(std::round(v * unit), 0.0, maxValue)); };
  return Ycc{q(16 + 219 * luma), q(128 + 224 * (b - luma) / (2 * (1 - 0.114))),
             q(128 + 224 * (r - luma) / (2 * (1 - 0.299)))};
}

}  // namespace quorvel::cli
