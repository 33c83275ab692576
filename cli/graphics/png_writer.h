// 8-bit RGB pictures and writing them as PNG files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/graphics/bt601.h"

namespace quorvel::cli {

class RgbImage {
 public:
  RgbImage(int32_t width, int32_t height, Rgb8 fill);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Pixels outside the picture are ignored.
  void Set(int32_t x, int32_t y, Rgb8 c);
  Rgb8 At(int32_t x, int32_t y) const;
  void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgb8 c);
  // 5 x 7 lettering, each font pixel `scale` x `scale`; (x, y) is the top left.
  // Returns the width drawn.
  int32_t DrawText(int32_t x, int32_t y, const std::string& text, int scale, Rgb8 c);
  static int32_t TextWidth(const std::string& text, int scale);
  const uint8_t* Row(int32_t y) const { return &rgb_[size_t(y) * size_t(width_) * 3]; }

 private:
  int32_t width_, height_;
  std::vector<uint8_t> rgb_;  // 3 bytes a pixel, rows top to bottom
};

// Writes the picture as PNG into `file`, which stays open (its write errors
// may only show when it is flushed). False with a message.
bool WritePngTo(std::FILE* file, const RgbImage& image, std::string* error);

// The same into a file, written as every output is (cli/stream/output_file.h):
// a failed write leaves any earlier file in place. False with a message.
bool WritePng(const std::string& path, const RgbImage& image, std::string* error);

}  // namespace quorvel::cli
