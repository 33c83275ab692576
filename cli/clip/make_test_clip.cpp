// make_test_clip: writes a synthetic YUV4MPEG2 clip (moving gradients, bars
// and a soft-edged disc, so that chroma has edges, slopes and flat areas) for
// demos, tests and benchmarks.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/stream/output_file.h"
#include "cli/stream/y4m.h"

namespace {

using quorvel::cli::Planes;
using quorvel::cli::Y4mFormat;

const char kUsage[] =
    "usage: make_test_clip [options] OUTPUT (- for standard output)\n"
    "  --size WxH      picture size (default 1920x1080)\n"
    "  --frames N      number of frames (default 60)\n"
    "  --bits B        8 to 16 (default 8)\n"
    "  --interlace C   I tag: p, t, b, ? or m (default p)\n"
    "  --444           4:4:4 instead of 4:2:0\n";

bool ParseInt(const char* s, long lo, long hi, long* v) {
  char* end = nullptr;
  errno = 0;
  *v = std::strtol(s, &end, 10);
  return errno == 0 && end != s && *end == '\0' && *v >= lo && *v <= hi;
}

// Sample value from a level in 0 .. 1, scaled to the depth.
uint16_t Level(double v, int bits) {
  const double max = (1 << bits) - 1;
  return static_cast<uint16_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * max));
}

void Draw(int64_t t, Planes* p) {
  const int bits = p->bitDepth;
  const double cx = 0.5 + 0.3 * std::sin(t * 0.05), cy = 0.5 + 0.3 * std::cos(t * 0.07);
  for (int32_t y = 0; y < p->height; ++y) {
    const double base = double(y) / p->height * 0.5 + t * 0.01;
    for (int32_t x = 0; x < p->width; ++x) {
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
      const double d = std::hypot(u - cx, (v - cy) * p->height / p->width);
      const double disc = std::fmin(std::fmax((0.15 - d) * 40.0, 0.0), 1.0);
      const int bar = static_cast<int>((u + t * 0.004) * 8) & 7;
      const double barCb = (bar & 1) ? 0.75 : 0.25, barCr = (bar & 2) ? 0.7 : 0.3;
      const size_t i = size_t(y) * p->chromaWidth + x;
      p->cb[i] = Level(barCb * (1 - disc) + waveCb * disc, bits);
      p->cr[i] = Level(barCr * (1 - disc) + waveCr[x] * disc, bits);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Y4mFormat f;
  f.width = 1920;
  f.height = 1080;
  f.frameRate = "25:1";
  f.aspect = "1:1";
  f.interlace = 'p';
  long frames = 60;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    long v = 0;
    if (a == "--size" && next) {
      int w = 0, h = 0;
      char x = 0, extra = 0;
      if (std::sscanf(next, "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 1 || h < 1 ||
          w > 16384 || h > 16384) {
        std::fprintf(stderr, "make_test_clip: bad size %s\n", next);
        return 2;
      }
      f.width = w;
      f.height = h;
      ++i;
    } else if (a == "--frames" && next && ParseInt(next, 0, 1000000, &v)) {
      frames = v;
      ++i;
    } else if (a == "--bits" && next && ParseInt(next, 8, 16, &v)) {
      f.bitDepth = static_cast<int>(v);
      ++i;
    } else if (a == "--interlace" && next && std::strlen(next) == 1 &&
               std::strchr("ptb?m", next[0])) {
      f.interlace = next[0];
      ++i;
    } else if (a == "--444") {
      f.chroma444 = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (output.empty() && (a == "-" || a[0] != '-')) {
      output = a;
    } else {
      std::fprintf(stderr, "make_test_clip: bad argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (output.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  quorvel::cli::IgnoreBrokenPipe();
  quorvel::cli::OutputFile out;
  std::string error;
  if (!out.Open(output, &error)) {
    std::fprintf(stderr, "make_test_clip: %s\n", error.c_str());
    return 1;
  }
  quorvel::cli::Y4mWriter writer(out.Stream());
  Planes planes;
  quorvel::cli::ResizePlanes(f, &planes);
  bool ok = writer.WriteHeader(f);
  for (long t = 0; ok && t < frames; ++t) {
    Draw(t, &planes);
    ok = writer.WriteFrame(planes);
  }
  if (!ok) {
    std::fprintf(stderr, "make_test_clip: %s\n", quorvel::cli::WriteErrorMessage(errno).c_str());
    return 1;
  }
  if (!out.Commit(&error)) {
    std::fprintf(stderr, "make_test_clip: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
