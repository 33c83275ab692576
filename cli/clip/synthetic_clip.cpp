#include "cli/clip/synthetic_clip.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "cli/graphics/bitmap_font.h"
#include "cli/graphics/bt601.h"

namespace quorvel::cli {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Color {
  double r, g, b;
};

Color Mix(Color under, Color over, double coverage) {
  return Color{under.r + (over.r - under.r) * coverage, under.g + (over.g - under.g) * coverage,
               under.b + (over.b - under.b) * coverage};
}

// A pixel sees the scene through a square footprint two pixels wide centred
// on it, as a camera's lens and sensor soften what they record.
constexpr double kFootprint = 2.0;

double Overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// Share of the footprint at (x, y) that a rectangle covers.
double RectCoverage(double x, double y, double left, double top, double width, double height) {
  constexpr double h = kFootprint / 2;
  return Overlap(x - h, x + h, left, left + width) * Overlap(y - h, y + h, top, top + height) /
         (kFootprint * kFootprint);
}

double DiscCoverage(double x, double y, double cx, double cy, double radius) {
  return std::clamp((radius - std::hypot(x - cx, y - cy)) / kFootprint + 0.5, 0.0, 1.0);
}

// Share of [u0, u1] where a square wave of period `period`, on for its first
// half, is on.
double StripeShare(double u0, double u1, double period) {
  auto onUpTo = [period](double u) {
    const double cycles = std::floor(u / period);
    return cycles * period / 2 + std::min(u - cycles * period, period / 2);
  };
  return (onUpTo(u1) - onUpTo(u0)) / (u1 - u0);
}

// Top left quarter: a colour zone plate whose rings run outwards, hue turning
// with the phase, up to about 0.2 cycles per chroma sample at the rim.
Color ZonePlate(double x, double y, double t) {
  constexpr double kCx = 160, kCy = 90, kRadius = 86, kK = 0.00365;
  const Color grey{0.45, 0.45, 0.45};
  const double dx = x - kCx, dy = y - kCy;
  const double phase = kK * (dx * dx + dy * dy) - 0.6 * t;
  const Color ring{0.5 + 0.35 * std::cos(phase), 0.5 + 0.35 * std::cos(phase + 2 * kPi / 3),
                   0.5 + 0.35 * std::cos(phase + 4 * kPi / 3)};
  return Mix(grey, ring, DiscCoverage(x, y, kCx, kCy, kRadius));
}

// Top right quarter: saturated shapes moving in every direction over a dark
// ground, and a row of bars sliding sideways.
Color MovingEdges(double x, double y, double t) {
  constexpr double h = kFootprint / 2;
  Color c{0.12, 0.16, 0.28};
  if (y >= 140 && y < 176) {
    const double shift = 330 + 1.5 * t;
    c = Mix(Color{0.1, 0.7, 0.8}, Color{0.8, 0.1, 0.7},
            StripeShare(x - h - shift, x + h - shift, 20));
  }
  c = Mix(c, Color{0.1, 0.75, 0.25}, RectCoverage(x, y, 450 + 2.25 * t, 62 - 2.5 * t, 40, 90));
  c = Mix(c, Color{0.85, 0.1, 0.1}, RectCoverage(x, y, 340 + 3.5 * t, 20 + 1.75 * t, 64, 44));
  c = Mix(c, Color{0.95, 0.85, 0.1},
          DiscCoverage(x, y, 580 - 3 * t, 60 + 30 * std::sin(0.5 * t), 26));
  return c;
}

// Share of the footprint at (x, y) inked by `text`, repeated endlessly to the
// left and right, drawn with font pixels `scale` wide from (left, top).
double TextCoverage(double x, double y, std::string_view text, double left, double top,
                    double scale) {
  constexpr double h = kFootprint / 2;
  const double v0 = (y - h - top) / scale, v1 = (y + h - top) / scale;
  if (v1 <= 0 || v0 >= kGlyphHeight) return 0;
  const double u0 = (x - h - left) / scale, u1 = (x + h - left) / scale;
  constexpr int kAdvance = kGlyphWidth + 1;
  const int64_t cycle = int64_t(text.size()) * kAdvance;
  double ink = 0;
  for (int fy = int(std::floor(v0)); fy < v1; ++fy) {
    for (int64_t fx = int64_t(std::floor(u0)); fx < u1; ++fx) {
      const int64_t at = ((fx % cycle) + cycle) % cycle;
      if (GlyphInk(text[size_t(at / kAdvance)], int(at % kAdvance), fy))
        ink += Overlap(u0, u1, fx, fx + 1) * Overlap(v0, v1, fy, fy + 1);
    }
  }
  return ink * scale * scale / (kFootprint * kFootprint);
}

// Bottom left quarter: lettering on coloured bars, as in news tickers and
// credits: two tickers running opposite ways, a still caption, a roll going up.
Color Lettering(double x, double y, double t) {
  Color c{0.2, 0.2, 0.22};
  if (y >= 184 && y < 212) {
    c = Mix(Color{0.1, 0.2, 0.65}, Color{1.0, 0.9, 0.1},
            TextCoverage(x, y, "QUORVEL REBUILDS 4:2:0 CHROMA +++ ", 4 - 3 * t, 186.5, 3));
  } else if (y >= 214 && y < 242) {
    c = Mix(Color{0.95, 0.95, 0.95}, Color{0.85, 0.05, 0.1},
            TextCoverage(x, y, "Field by field, or the whole frame?  ", -40 + 2.5 * t, 216, 3));
  } else if (y >= 244 && y < 266) {
    c = Mix(Color{0.6, 0.1, 0.55}, Color{0.3, 0.95, 0.3},
            TextCoverage(x, y, "Cb Cr 4:2:0 -> 4:4:4 0123456789 ", 6, 248, 2));
  } else if (y >= 270) {
    c = Color{0.05, 0.05, 0.05};
    static constexpr std::string_view kRoll[] = {
        "Chroma lines, two by two,", "rebuilt from their neighbours",
        "in the same field,",        "or across the frame",
        "when it was shot whole.",   "Blue on yellow, red on green:",
        "edges that repetition",     "leaves in steps."};
    constexpr double kLineStep = 18;
    const double top = 274 - 2 * t;
    const int line = int(std::floor((y - top) / kLineStep));
    for (int n = std::max(line - 1, 0); n <= line + 1 && n < int(std::size(kRoll)); ++n) {
      const Color ink = n % 2 == 0 ? Color{0.3, 0.9, 1.0} : Color{1.0, 0.55, 0.1};
      // One pass of the text, not repeated: nothing beyond its own width.
      const double width = double(kRoll[n].size()) * (kGlyphWidth + 1) * 2;
      if (x >= 6 && x < 10 + width)
        c = Mix(c, ink, TextCoverage(x, y, kRoll[n], 8, top + n * kLineStep, 2));
    }
  }
  return c;
}

// Bottom right quarter: fine colour lines at 45 degrees both ways and nearly
// level, each band drifting; the footprint is averaged over 4 x 4 points.
Color DiagonalLines(double x, double y, double t) {
  struct Band {
    double slopeX, slopeY, period, speed;
    Color a, b;
  };
  static constexpr Band kBands[] = {
      {1, 1, 16, 1, {0.9, 0.15, 0.15}, {0.1, 0.8, 0.85}},
      {1, -1, 12, -1, {0.15, 0.2, 0.9}, {0.95, 0.9, 0.2}},
      {1.0 / 6, 1, 14, 0.5, {0.15, 0.8, 0.2}, {0.85, 0.2, 0.8}},
  };
  const Band& band = kBands[std::clamp(int(y - 180) / 60, 0, 2)];
  double on = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + kFootprint * ((sx + 0.5) / 4 - 0.5);
      const double py = y + kFootprint * ((sy + 0.5) / 4 - 0.5);
      const double cycles = (band.slopeX * px + band.slopeY * py - band.speed * t) / band.period;
      on += cycles - std::floor(cycles) < 0.5 ? 1 : 0;
    }
  return Mix(band.b, band.a, on / 16);
}

// The camera pans across the scene, which repeats beyond the frame.
constexpr double kPanX = 5, kPanY = 3;  // pixels a frame

Color Scene(double x, double y, double t) {
  x = std::fmod(x + kPanX * t, double(kClipWidth));
  y = std::fmod(y + kPanY * t, double(kClipHeight));
  if (y < 180) return x < 320 ? ZonePlate(x, y, t) : MovingEdges(x, y, t);
  return x < 320 ? Lettering(x, y, t) : DiagonalLines(x, y, t);
}

}  // namespace

Y4mFormat SyntheticClipFormat(bool interlaced, int bitDepth) {
  Y4mFormat f;
  f.width = kClipWidth;
  f.height = kClipHeight;
  f.bitDepth = bitDepth;
  f.chroma444 = true;
  f.colorTag = bitDepth == 8 ? "444" : "";
  f.frameRate = "30000:1001";
  f.aspect = "1:1";
  f.interlace = interlaced ? 't' : 'p';
  return f;
}

void RenderSyntheticFrame(int64_t index, bool interlaced, Planes* out444, int bitDepth) {
  ResizePlanes(SyntheticClipFormat(interlaced, bitDepth), out444);
  for (int32_t y = 0; y < kClipHeight; ++y) {
    const double t = double(index) + (interlaced && y % 2 == 1 ? 0.5 : 0.0);
    for (int32_t x = 0; x < kClipWidth; ++x) {
      const Color c = Scene(x + 0.5, y + 0.5, t);
      const Ycc v = RgbToYcc(c.r, c.g, c.b, bitDepth);
      const size_t i = size_t(y) * kClipWidth + size_t(x);
      out444->y[i] = v.y;
      out444->cb[i] = v.cb;
      out444->cr[i] = v.cr;
    }
  }
}

}  // namespace quorvel::cli
