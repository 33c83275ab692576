/*
 * Halves a plane in both directions by weighted sums around each chroma site: every source row is
 * first filtered across into an intermediate array, then each output line combines a few of those
 * rows. Both passes work from taps, clamped sample indices paired with weights derived from the
 * siting; for interlaced frames the row indices stay within one field. The triangle runs in
 * integers, the bicubic in doubles with a clamp at the end. A colour tag chooses siting and filter
 * together, while the whole-frame conversion keeps to the triangle at the default siting.
 */
#include "cli/scoring/subsample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace quorvel::cli {
namespace {

struct Taps {
  std::array<int32_t, 4> at;      // sample indices, already clamped into the picture or field
  std::array<int32_t, 4> weight;  // sixteenths
};

// The triangle's weights on samples 2k-1 .. 2k+2 for a site `quarters` below 2k.
std::array<int32_t, 4> Weights(int32_t quarters) {
  // For quarters = 1 the distances are 5, 1, 3 and 7, giving 3, 7, 5 and 1. The four add up to 16
  // for any site from 0 to 4, which the final division by 256 relies on.
  std::array<int32_t, 4> w;
  for (int32_t i = 0; i < 4; ++i) w[i] = std::max(0, 8 - std::abs(4 * (i - 1) - quarters));
  return w;
}

Taps ColumnTaps(int32_t j, int32_t width, int32_t quarters) {
  Taps t{{}, Weights(quarters)};
  for (int32_t i = 0; i < 4; ++i) t.at[i] = std::clamp(2 * j - 1 + i, 0, width - 1);
  return t;
}

// The four frame rows and weights that make chroma line j.
Taps RowTaps(int32_t j, int32_t height, const PlaneSiting& siting, bool interlaced) {
  if (!interlaced) {
    Taps t{{}, Weights(siting.row)};
    for (int32_t i = 0; i < 4; ++i) t.at[i] = std::clamp(2 * j - 1 + i, 0, height - 1);
    return t;
  }
  const int32_t field = j % 2, k = j / 2;
  // With an odd height the even field has the extra line: 5 rows make 3 and 2.
  const int32_t fieldLines = (height - field + 1) / 2;
  Taps t{{}, Weights(siting.fieldLine[field])};
  for (int32_t i = 0; i < 4; ++i) {
    // Clamping happens in field lines, before mapping to frame rows, so edge taps repeat a line of
    // the same field. With height 6 and j = 1, lines -1, 0, 1, 2 become 0, 0, 1, 2, hence rows 1,
    // 1, 3, 5.
    const int32_t line = std::clamp(2 * k - 1 + i, 0, std::max(fieldLines - 1, 0));
    t.at[i] = std::min(2 * line + field, height - 1);
  }
  return t;
}

}  // namespace

ChromaSiting Mpeg2Siting() { return ChromaSiting{}; }

ChromaSiting SitingForColorTag(const std::string& colorTag) {
  ChromaSiting s;
  if (colorTag == "420jpeg" || colorTag == "420") {
    s.cb.column = s.cr.column = 2;
    s.lowpass = Lowpass::kBicubic;
  } else if (colorTag == "420paldv") {
    s.cr.row = 0;
    s.cr.fieldLine[0] = s.cr.fieldLine[1] = 0;
    s.cb.row = 4;
    s.cb.fieldLine[0] = s.cb.fieldLine[1] = 4;
  }
  return s;
}

// dst must not be src, since it is overwritten with zeros before src is read.
void SubsamplePlane(const std::vector<uint16_t>& src, int32_t w, int32_t h,
                    const PlaneSiting& siting, bool interlaced, std::vector<uint16_t>* dst) {
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  dst->assign(size_t(cw) * size_t(ch), 0);
  if (w <= 0 || h <= 0) return;
  // Horizontal sums per source row, in sixteenths.
  std::vector<int32_t> rows(size_t(h) * size_t(cw));
  std::vector<Taps> columns;
  for (int32_t i = 0; i < cw; ++i) columns.push_back(ColumnTaps(i, w, siting.column));
  for (int32_t y = 0; y < h; ++y) {
    const uint16_t* s = &src[size_t(y) * size_t(w)];
    int32_t* r = &rows[size_t(y) * size_t(cw)];
    for (int32_t i = 0; i < cw; ++i) {
      const Taps& c = columns[size_t(i)];
      r[i] = c.weight[0] * s[c.at[0]] + c.weight[1] * s[c.at[1]] + c.weight[2] * s[c.at[2]] +
             c.weight[3] * s[c.at[3]];
    }
  }
  for (int32_t j = 0; j < ch; ++j) {
    const Taps t = RowTaps(j, h, siting, interlaced);
    uint16_t* d = &(*dst)[size_t(j) * size_t(cw)];
    for (int32_t i = 0; i < cw; ++i) {
      // Half of 256 (16 across times 16 down), for rounding. No weight is negative, so a flat
      // 65535 comes out as 65535 and no clamp is needed.
      int64_t sum = 128;
      for (int k = 0; k < 4; ++k)
        sum += int64_t(t.weight[k]) * rows[size_t(t.at[k]) * size_t(cw) + i];
      d[i] = uint16_t(sum / 256);
    }
  }
}

namespace {

// Bicubic (B = 0, C = 0.6) at x source samples / 2.
double Bicubic(double d) {
  // Halving the distance stretches the kernel to four source samples on each side, hence eight
  // taps.
  const double x = std::abs(d) / 2;
  if (x < 1) return (8.4 * x * x * x - 14.4 * x * x + 6) / 6;
  if (x < 2) return (-3.6 * x * x * x + 18 * x * x - 28.8 * x + 14.4) / 6;
  return 0;
}

struct WideTaps {
  std::array<int32_t, 8> at;  // samples 2k-3 .. 2k+4, clamped
  std::array<double, 8> weight;
};

// Indices are clamped among count lines, then mapped to rows by step and offset: 1 and 0 for
// columns or whole frames, 2 and the field number for one field.
WideTaps BicubicTaps(int32_t k, int32_t count, int32_t quarters, int32_t step, int32_t offset,
                     int32_t limit) {
  WideTaps t;
  double sum = 0;
  for (int32_t i = 0; i < 8; ++i) {
    t.weight[i] = Bicubic(double(i - 3) - quarters / 4.0);
    sum += t.weight[i];
    t.at[i] = std::min(std::clamp(2 * k - 3 + i, 0, std::max(count - 1, 0)) * step + offset, limit);
  }
  // The stretched kernel's weights add up to about 2, so without this a flat area would double in
  // value.
  for (double& w : t.weight) w /= sum;
  return t;
}

void SubsampleBicubic(const std::vector<uint16_t>& src, int32_t w, int32_t h, int bitDepth,
                      const PlaneSiting& siting, bool interlaced, std::vector<uint16_t>* dst) {
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  std::vector<double> rows(size_t(h) * size_t(cw));
  for (int32_t i = 0; i < cw; ++i) {
    const WideTaps c = BicubicTaps(i, w, siting.column, 1, 0, w - 1);
    for (int32_t y = 0; y < h; ++y) {
      const uint16_t* s = &src[size_t(y) * size_t(w)];
      double sum = 0;
      for (int k = 0; k < 8; ++k) sum += c.weight[k] * s[c.at[k]];
      rows[size_t(y) * size_t(cw) + i] = sum;
    }
  }
  // The bicubic's negative outer weights can overshoot at sharp edges, so results are clamped to 0
  // .. max, 1023 for 10 bits.
  const double max = double((1 << bitDepth) - 1);
  for (int32_t j = 0; j < ch; ++j) {
    const int32_t field = interlaced ? j % 2 : 0;
    const WideTaps t = interlaced ? BicubicTaps(j / 2, (h - field + 1) / 2, siting.fieldLine[field],
                                                2, field, h - 1)
                                  : BicubicTaps(j, h, siting.row, 1, 0, h - 1);
    for (int32_t i = 0; i < cw; ++i) {
      double sum = 0;
      for (int k = 0; k < 8; ++k) sum += t.weight[k] * rows[size_t(t.at[k]) * size_t(cw) + i];
      (*dst)[size_t(j) * size_t(cw) + i] = uint16_t(std::clamp(std::round(sum), 0.0, max));
    }
  }
}

}  // namespace

void SubsamplePlane(const std::vector<uint16_t>& src, int32_t w, int32_t h, int bitDepth,
                    const PlaneSiting& siting, Lowpass lowpass, bool interlaced,
                    std::vector<uint16_t>* dst) {
  if (lowpass == Lowpass::kTriangle || w <= 0 || h <= 0)
    return SubsamplePlane(src, w, h, siting, interlaced, dst);
  // SubsampleBicubic writes by index and never sizes dst, so it must have its full size here.
  dst->assign(size_t((w + 1) / 2) * size_t((h + 1) / 2), 0);
  SubsampleBicubic(src, w, h, bitDepth, siting, interlaced, dst);
}

void SetFrameShape(int32_t w, int32_t h, int bitDepth, bool chroma420, Planes* out) {
  out->width = w;
  out->height = h;
  out->chromaWidth = chroma420 ? (w + 1) / 2 : w;
  out->chromaHeight = chroma420 ? (h + 1) / 2 : h;
  out->bitDepth = bitDepth;
}

void SubsampleTo420(const Planes& in444, bool interlaced, Planes* out420) {
  const int32_t w = in444.width, h = in444.height;
  SetFrameShape(w, h, in444.bitDepth, true, out420);
  out420->y = in444.y;
  const ChromaSiting s = Mpeg2Siting();
  SubsamplePlane(in444.cb, w, h, s.cb, interlaced, &out420->cb);
  SubsamplePlane(in444.cr, w, h, s.cr, interlaced, &out420->cr);
}

}  // namespace quorvel::cli
