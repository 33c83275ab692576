#include "cli/compare/picture.h"

#include <algorithm>
#include <cstddef>

#include "cli/graphics/bitmap_font.h"
#include "cli/graphics/bt601.h"

namespace quorvel::cli {
namespace {

constexpr int32_t kMargin = 16;
constexpr int32_t kGap = 16;
constexpr int kTextScale = 2;
constexpr int32_t kLineHeight = kGlyphHeight * kTextScale + 6;
constexpr int32_t kPanelWidth = 384, kPanelHeight = 288;  // what a crop is magnified to, at most
constexpr int32_t kThumbnailWidth = 192, kThumbnailHeight = 144;

const Rgb8 kBackground{24, 24, 28};
const Rgb8 kText{230, 230, 230};
const Rgb8 kTitle{255, 214, 102};
const Rgb8 kMarkerInner{255, 255, 255};
const Rgb8 kMarkerOuter{0, 0, 0};

// Sum of squared chroma differences at one sample.
int64_t ChromaError(const Planes& a, const Planes& b, size_t i) {
  const int64_t dcb = int64_t(a.cb[i]) - b.cb[i], dcr = int64_t(a.cr[i]) - b.cr[i];
  return dcb * dcb + dcr * dcr;
}

// Sums of a per-sample score over every w x h window on the grid (x even, y a
// multiple of 4 where the frame is that tall), through a summed-area table.
class WindowSums {
 public:
  WindowSums(const std::vector<int64_t>& score, int32_t width, int32_t height)
      : stride_(size_t(width) + 1), sat_(stride_ * (size_t(height) + 1), 0) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        sat_[(y + 1) * stride_ + x + 1] = score[size_t(y) * width + x] + sat_[y * stride_ + x + 1] +
                                          sat_[(y + 1) * stride_ + x] - sat_[y * stride_ + x];
  }
  int64_t Sum(const CropRect& r) const {
    return sat_[(r.y + r.h) * stride_ + r.x + r.w] - sat_[r.y * stride_ + r.x + r.w] -
           sat_[(r.y + r.h) * stride_ + r.x] + sat_[r.y * stride_ + r.x];
  }

 private:
  size_t stride_;
  std::vector<int64_t> sat_;
};

std::vector<CropRect> Windows(int32_t width, int32_t height, int32_t w, int32_t h) {
  std::vector<CropRect> all;
  const int32_t stepY = height >= 4 ? 4 : 1;
  for (int32_t y = 0; y + h <= height; y += stepY)
    for (int32_t x = 0; x + w <= width; x += 2) all.push_back(CropRect{x, y, w, h});
  return all;
}

}  // namespace

CropRect DefaultCropSize(int32_t width, int32_t height) {
  return CropRect{0, 0, std::min<int32_t>(96, width), std::min<int32_t>(72, height)};
}

int Magnification(const CropRect& crop) {
  if (crop.w <= 0 || crop.h <= 0) return 1;
  return std::clamp(std::min(kPanelWidth / crop.w, kPanelHeight / crop.h), 1, 8);
}

CropRect ChooseCrop(const Planes& source, const Planes& worse, const Planes& better, int32_t w,
                    int32_t h) {
  const int32_t width = source.width, height = source.height;
  w = std::min(w, width);
  h = std::min(h, height);
  const size_t n = size_t(width) * size_t(height);
  std::vector<int64_t> worseError(n), betterError(n);
  for (size_t i = 0; i < n; ++i) {
    worseError[i] = ChromaError(source, worse, i);
    betterError[i] = ChromaError(source, better, i);
  }
  const WindowSums worseSums(worseError, width, height), betterSums(betterError, width, height);
  const std::vector<CropRect> windows = Windows(width, height, w, h);
  int64_t most = 0;
  for (const CropRect& r : windows) most = std::max(most, worseSums.Sum(r));
  // Among the windows with a good share of the chroma detail (where `worse`
  // errs at least a quarter as much as where it errs most), the one where
  // `better` cuts the error by the largest factor.
  CropRect chosen = windows.front();
  double bestRatio = -1;
  for (const CropRect& r : windows) {
    const int64_t e = worseSums.Sum(r);
    if (4 * e < most) continue;
    const double ratio = double(e) / double(betterSums.Sum(r) + 1);
    if (ratio > bestRatio) {
      bestRatio = ratio;
      chosen = r;
    }
  }
  return chosen;
}

namespace {

// The thumbnail of `frame` at (tx, ty), each pixel the mean of a
// shrink x shrink box (cut at the frame's edge), with the crop outlined
// white inside black, to show on any picture.
void DrawThumbnail(const Planes& frame, int32_t shrink, int32_t tx, int32_t ty,
                   const CropRect& crop, RgbImage* image) {
  const int32_t tw = std::max(1, frame.width / shrink), th = std::max(1, frame.height / shrink);
  for (int32_t y = 0; y < th; ++y)
    for (int32_t x = 0; x < tw; ++x) {
      const int32_t bw = std::min(shrink, frame.width - x * shrink);
      const int32_t bh = std::min(shrink, frame.height - y * shrink);
      int64_t r = 0, g = 0, b = 0;
      for (int32_t j = 0; j < bh; ++j)
        for (int32_t i = 0; i < bw; ++i) {
          const size_t at = size_t(y * shrink + j) * frame.width + size_t(x * shrink + i);
          const Rgb8 c = YccToRgb(frame.y[at], frame.cb[at], frame.cr[at], frame.bitDepth);
          r += c.r;
          g += c.g;
          b += c.b;
        }
      const int64_t area = int64_t{bw} * bh;
      image->Set(tx + x, ty + y, Rgb8{uint8_t(r / area), uint8_t(g / area), uint8_t(b / area)});
    }
  const int32_t cx = tx + crop.x / shrink, cy = ty + crop.y / shrink;
  const int32_t cw = std::max(crop.w / shrink, 2), ch = std::max(crop.h / shrink, 2);
  for (int32_t ring = 1; ring <= 2; ++ring) {
    const Rgb8 c = ring == 1 ? kMarkerInner : kMarkerOuter;
    image->FillRect(cx - ring, cy - ring, cw + 2 * ring, 1, c);
    image->FillRect(cx - ring, cy + ch + ring - 1, cw + 2 * ring, 1, c);
    image->FillRect(cx - ring, cy - ring, 1, ch + 2 * ring, c);
    image->FillRect(cx + cw + ring - 1, cy - ring, 1, ch + 2 * ring, c);
  }
}

// Where the parts of the picture go.
struct PictureLayout {
  int m = 1;           // magnification
  int32_t column = 0;  // a panel's width, or its widest label's
  int32_t shrink = 1;  // the thumbnail's factor
  int32_t width = 0, height = 0;
  int32_t thumbnailX = 0;  // its left edge
  int32_t labelsTop = 0, row1Top = 0, row2Top = 0;
};

PictureLayout LayOut(const std::vector<std::string>& heading,
                     const std::vector<PicturePanel>& panels, const CropRect& crop) {
  PictureLayout l;
  l.m = Magnification(crop);
  const int32_t pw = crop.w * l.m, ph = crop.h * l.m;
  const int32_t n = int32_t(panels.size());
  const Planes& frame = *panels.front().planes;
  // The thumbnail: the first panel's whole frame, shrunk by a whole factor to
  // fit kThumbnailWidth x kThumbnailHeight; at least a pixel each way.
  l.shrink = std::max<int32_t>({1, (frame.width + kThumbnailWidth - 1) / kThumbnailWidth,
                                (frame.height + kThumbnailHeight - 1) / kThumbnailHeight});
  const int32_t tw = std::max(1, frame.width / l.shrink), th = std::max(1, frame.height / l.shrink);
  int32_t headingWidth = 0;
  for (const std::string& line : heading)
    headingWidth = std::max(headingWidth, RgbImage::TextWidth(line, kTextScale));
  size_t labelLines = 0;
  l.column = pw;
  for (const PicturePanel& p : panels) {
    labelLines = std::max(labelLines, p.labels.size());
    for (const std::string& label : p.labels)
      l.column = std::max(l.column, RgbImage::TextWidth(label, kTextScale));
  }
  l.width =
      std::max(2 * kMargin + n * l.column + (n - 1) * kGap, 2 * kMargin + headingWidth + kGap + tw);
  const int32_t headingHeight = std::max(int32_t(heading.size()) * kLineHeight, th);
  l.labelsTop = kMargin + headingHeight + kGap;
  l.row1Top = l.labelsTop + int32_t(labelLines) * kLineHeight + kLineHeight;
  l.row2Top = l.row1Top + ph + kGap + kLineHeight;
  l.height = l.row2Top + ph + kMargin;
  l.thumbnailX = l.width - kMargin - tw;
  return l;
}

// Each panel's labels and its crop magnified, in colour and as chroma alone.
void DrawPanels(const std::vector<PicturePanel>& panels, const CropRect& crop,
                const PictureLayout& l, RgbImage* image) {
  const int bits = panels.front().planes->bitDepth;
  const uint16_t grey = uint16_t(126u << (bits - 8));
  for (int32_t p = 0; p < int32_t(panels.size()); ++p) {
    const int32_t left = kMargin + p * (l.column + kGap);
    const Planes& planes = *panels[p].planes;
    for (size_t i = 0; i < panels[p].labels.size(); ++i)
      image->DrawText(left, l.labelsTop + int32_t(i) * kLineHeight, panels[p].labels[i], kTextScale,
                      i == 0 ? kTitle : kText);
    for (int32_t y = 0; y < crop.h; ++y)
      for (int32_t x = 0; x < crop.w; ++x) {
        const size_t at = size_t(crop.y + y) * planes.width + size_t(crop.x + x);
        image->FillRect(left + x * l.m, l.row1Top + y * l.m, l.m, l.m,
                        YccToRgb(planes.y[at], planes.cb[at], planes.cr[at], bits));
        image->FillRect(left + x * l.m, l.row2Top + y * l.m, l.m, l.m,
                        YccToRgb(grey, planes.cb[at], planes.cr[at], bits));
      }
  }
}

}  // namespace

RgbImage ComparisonPicture(const std::vector<std::string>& heading,
                           const std::vector<PicturePanel>& panels, const CropRect& crop) {
  const PictureLayout l = LayOut(heading, panels, crop);
  RgbImage image(l.width, l.height, kBackground);
  for (size_t i = 0; i < heading.size(); ++i)
    image.DrawText(kMargin, kMargin + int32_t(i) * kLineHeight, heading[i], kTextScale,
                   i == 0 ? kTitle : kText);
  DrawThumbnail(*panels.front().planes, l.shrink, l.thumbnailX, kMargin, crop, &image);
  image.DrawText(kMargin, l.row1Top - kLineHeight, "Colour", kTextScale, kText);
  image.DrawText(kMargin, l.row2Top - kLineHeight, "Chroma alone, on flat grey", kTextScale, kText);
  DrawPanels(panels, crop, l, &image);
  return image;
}

}  // namespace quorvel::cli
