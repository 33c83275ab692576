#include "cli/graphics/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "cli/graphics/bitmap_font.h"

namespace quorvel::cli {

RgbImage::RgbImage(int32_t width, int32_t height, Rgb8 fill)
    : width_(width), height_(height), rgb_(size_t(width) * size_t(height) * 3) {
  FillRect(0, 0, width, height, fill);
}

void RgbImage::Set(int32_t x, int32_t y, Rgb8 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

Rgb8 RgbImage::At(int32_t x, int32_t y) const {
  const uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
  return Rgb8{p[0], p[1], p[2]};
}

void RgbImage::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgb8 c) {
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i) Set(i, j, c);
}

int32_t RgbImage::TextWidth(const std::string& text, int scale) {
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

// libpng reports errors through longjmp; keep the message for the caller.
struct PngFailure {
  std::string message;
};

void OnPngError(png_structp png, png_const_charp message) {
  static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything that touches libpng's jump buffer lives here, with no C++ objects
// that need destroying between setjmp and a longjmp.
bool WriteRows(std::FILE* file, const RgbImage& image, PngFailure* failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(image.Width()), png_uint_32(image.Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < image.Height(); ++y)
    png_write_row(png, const_cast<png_bytep>(image.Row(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const RgbImage& image, std::string* error) {
  if (image.Width() <= 0 || image.Height() <= 0) {
    *error = path + ": empty picture";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  PngFailure failure;
  const bool written = WriteRows(file, image, &failure);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    *error = path + ": " + (failure.message.empty() ? "write failed" : failure.message);
    return false;
  }
  return true;
}

}  // namespace quorvel::cli
