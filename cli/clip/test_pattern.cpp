/*
 * Computes a frame's samples from its number as levels from 0 to 1, which Level clamps and scales
 * to the bit depth. Luma is filled first; chroma follows on its own grid, its positions mapped
 * back to luma columns and rows.
 */
#include "cli/clip/test_pattern.h"

#include <cmath>
#include <vector>

namespace quorvel::cli {
namespace {

// Sample value from a level in 0 .. 1, scaled to the depth.
uint16_t Level(double v, int bits) {
  // 255 for 8 bits; 65535 for 16, the largest value uint16_t holds.
  const double max = (1 << bits) - 1;
  return static_cast<uint16_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * max));
}

}  // namespace

void DrawTestPattern(int64_t t, Planes* p) {
  const int bits = p->bitDepth;
  const double cx = 0.5 + 0.3 * std::sin(t * 0.05), cy = 0.5 + 0.3 * std::cos(t * 0.07);
  for (int32_t y = 0; y < p->height; ++y) {
    const double base = double(y) / p->height * 0.5 + t * 0.01;
    for (int32_t x = 0; x < p->width; ++x) {
      // Subtracting the floor wraps the ramp: 1.3 becomes 0.3, level 0.34.
      const double ramp = double(x) / p->width + base;
      p->y[size_t(y) * p->width + x] = Level(0.1 + 0.8 * (ramp - std::floor(ramp)), bits);
    }
  }
  const int32_t sx = p->width / p->chromaWidth, sy = p->height / p->chromaHeight;
  std::vector<double> waveCr(p->chromaWidth);
  for (int32_t x = 0; x < p->chromaWidth; ++x)
    waveCr[x] = 0.5 + 0.4 * std::cos(double(x * sx) / p->width * 9);
  for (int32_t y = 0; y < p->chromaHeight; ++y) {
    const double v = double(y * sy) / p->height;
    const double waveCb = 0.5 + 0.4 * std::sin(v * 12 + t * 0.1);
    for (int32_t x = 0; x < p->chromaWidth; ++x) {
      const double u = double(x * sx) / p->width;
      // Scaling the vertical distance by height / width keeps the disc round in pixels.
      const double d = std::hypot(u - cx, (v - cy) * p->height / p->width);
      // Full up to a distance of 0.125, gone from 0.15 on.
      const double disc = std::fmin(std::fmax((0.15 - d) * 40.0, 0.0), 1.0);
      const int bar = static_cast<int>((u + t * 0.004) * 8) & 7;
      const double barCb = (bar & 1) ? 0.75 : 0.25, barCr = (bar & 2) ? 0.7 : 0.3;
      const size_t i = size_t(y) * p->chromaWidth + x;
      p->cb[i] = Level(barCb * (1 - disc) + waveCb * disc, bits);
      p->cr[i] = Level(barCr * (1 - disc) + waveCr[x] * disc, bits);
    }
  }
}

}  // namespace quorvel::cli
