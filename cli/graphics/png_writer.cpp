/*
 * Paints an RGB picture in memory and turns it into a PNG. Rectangles and lettering both come down
 * to Set, whose bounds check clips them at the picture's edges. WritePng opens the output,
 * WritePngTo encodes the whole picture into a string and writes that to the output's stream, and
 * the output is committed last, once the write has gone well.
 */
#include "cli/graphics/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// The encoder, compiled here only, with no file functions of its own.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "cli/common/system.h"
#include "cli/graphics/bitmap_font.h"
#include "cli/language/translate.h"
#include "cli/stream/output_file.h"

namespace quorvel::cli {

RgbImage::RgbImage(int32_t width, int32_t height, Rgb8 fill)
    : width_(width), height_(height), rgb_(size_t(width) * size_t(height) * 3) {
  FillRect(0, 0, width, height, fill);
}

void RgbImage::Set(int32_t x, int32_t y, Rgb8 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Rows lie one after another without padding: in a picture 10 wide, (3, 2) is pixel 23 and
  // starts at byte 69. The factors are widened first, so that the product is not worked out in 32
  // bits.
  uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

// Unlike Set, this has no bounds check: x and y must lie inside the picture.
Rgb8 RgbImage::At(int32_t x, int32_t y) const {
  const uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
  return Rgb8{p[0], p[1], p[2]};
}

void RgbImage::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgb8 c) {
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i) Set(i, j, c);
}

int32_t RgbImage::TextWidth(const std::string& text, int scale) {
  // One blank font pixel follows each glyph but the last: three characters at scale 2 take 3 * 6 *
  // 2 - 2 = 34 pixels.
  return text.empty() ? 0 : int32_t(text.size()) * (kGlyphWidth + 1) * scale - scale;
}

int32_t RgbImage::DrawText(int32_t x, int32_t y, const std::string& text, int scale, Rgb8 c) {
  for (size_t n = 0; n < text.size(); ++n) {
    const int32_t left = x + int32_t(n) * (kGlyphWidth + 1) * scale;
    for (int gy = 0; gy < kGlyphHeight; ++gy)
      for (int gx = 0; gx < kGlyphWidth; ++gx)
        if (GlyphInk(text[n], gx, gy)) FillRect(left + gx * scale, y + gy * scale, scale, scale, c);
  }
  return TextWidth(text, scale);
}

namespace {

// The encoder may hand over its output in several pieces, so each is added to the end.
void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

bool WritePngTo(std::FILE* file, const RgbImage& image, std::string* error) {
  // Must come before the encoding: Row(0) takes the address of the first byte, which an empty
  // picture does not have.
  if (image.Width() <= 0 || image.Height() <= 0) {
    *error = Tr("empty picture");
    return false;
  }
  std::string png;
  if (!stbi_write_png_to_func(AppendBytes, &png, image.Width(), image.Height(), 3, image.Row(0),
                              image.Width() * 3)) {
    *error = Tr("cannot encode the picture");
    return false;
  }
  if (std::fwrite(png.data(), 1, png.size(), file) != png.size()) {
    *error = WriteErrorMessage(errno);
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const RgbImage& image, std::string* error) {
  OutputFile output;
  if (!output.Open(path, error)) return false;
  // A failed write skips Commit. Either failure gets the path put in front of its message, while
  // Open's message is passed on as it is.
  if (!WritePngTo(output.Stream(), image, error) || !output.Commit(error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace quorvel::cli
