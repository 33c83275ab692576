/*
 * Decodes a PNG into an owned RGB buffer, or returns the decoder's reason for failing.
 */
#include "tests/cli/graphics/png_file.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace quorvel::test {

DecodedPng ReadPng(const std::string& path) {
  DecodedPng png;
  // The final 3 forces RGB output; channels still receives the file's own count.
  unsigned char* pixels = stbi_load(path.c_str(), &png.width, &png.height, &png.channels, 3);
  if (pixels == nullptr) {
    png.error = stbi_failure_reason();
    return png;
  }
  png.rgb.assign(pixels, pixels + size_t(png.width) * size_t(png.height) * 3);
  stbi_image_free(pixels);
  return png;
}

}  // namespace quorvel::test
