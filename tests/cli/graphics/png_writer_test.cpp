/*
 * Writes a small image to a scratch file, reads it back with ReadPng and compares the two pixel by
 * pixel, then checks that a failed write puts the path in its message. A table of known colours
 * drives YccToRgb and, for the 8-bit rows, RgbToYcc back again, allowing one step of rounding.
 */
#include "cli/graphics/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/graphics/bt601.h"
#include "tests/cli/graphics/png_file.h"
#include "tests/support/scratch_dir.h"

namespace quorvel::cli {
namespace {

TEST(PngWriter, ReadsBackPixelForPixel) {
  RgbImage image(7, 5, Rgb8{1, 2, 3});
  // Both products peak at 240 (6 * 40 and 4 * 60), so no channel wraps in a byte.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x)
      image.Set(x, y, Rgb8{uint8_t(x * 40), uint8_t(y * 60), uint8_t(x ^ y)});
  image.Set(7, 0, Rgb8{255, 255, 255});  // outside: ignored
  image.Set(-1, 2, Rgb8{255, 255, 255});
  test::ScratchDir dir;
  const std::string path = dir.File("image.png");
  std::string error;
  ASSERT_TRUE(WritePng(path, image, &error)) << error;

  const test::DecodedPng read = test::ReadPng(path);
  // Stops here on failure, since rgb would be empty and the indexing below out of bounds.
  ASSERT_TRUE(read.error.empty()) << read.error;
  EXPECT_EQ(read.width, 7);
  EXPECT_EQ(read.height, 5);
  EXPECT_EQ(read.channels, 3);
  const std::vector<uint8_t>& pixels = read.rgb;
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      // Rows are packed without padding, 21 bytes each: (2, 1) starts at (7 + 2) * 3 = 27.
      const uint8_t* p = &pixels[(size_t(y) * 7 + x) * 3];
      const Rgb8 c = image.At(x, y);
      EXPECT_EQ(p[0], c.r);
      EXPECT_EQ(p[1], c.g);
      EXPECT_EQ(p[2], c.b);
    }
  EXPECT_EQ(pixels[0], 0);  // (0, 0) as set, not the fill
}

TEST(PngWriter, ReportsWhatFailed) {
  std::string error;
  EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", RgbImage(2, 2, Rgb8{}), &error));
  EXPECT_NE(error.find("/nonexistent-folder/x.png: "), std::string::npos) << error;
}

TEST(Bt601, StudioRangeBothWays) {
  struct Case {
    uint16_t y, cb, cr;
    int bits;
    Rgb8 rgb;
  };
  // Ten-bit codes are the eight-bit ones times four: 235 becomes 940 and 128 becomes 512.
  const Case cases[] = {
      {16, 128, 128, 8, {0, 0, 0}},         {235, 128, 128, 8, {255, 255, 255}},
      {940, 512, 512, 10, {255, 255, 255}}, {81, 90, 240, 8, {255, 0, 0}},  // red
      {145, 54, 34, 8, {0, 255, 0}},                                        // green
      {41, 240, 110, 8, {0, 0, 255}},                                       // blue
  };
  for (const Case& c : cases) {
    const Rgb8 rgb = YccToRgb(c.y, c.cb, c.cr, c.bits);
    EXPECT_NEAR(rgb.r, c.rgb.r, 1) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_NEAR(rgb.g, c.rgb.g, 1) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_NEAR(rgb.b, c.rgb.b, 1) << c.y << " " << c.cb << " " << c.cr;
    if (c.bits != 8) continue;
    const Ycc ycc = RgbToYcc(c.rgb.r / 255.0, c.rgb.g / 255.0, c.rgb.b / 255.0, 8);
    EXPECT_NEAR(ycc.y, c.y, 1);
    EXPECT_NEAR(ycc.cb, c.cb, 1);
    EXPECT_NEAR(ycc.cr, c.cr, 1);
  }
}

}  // namespace
}  // namespace quorvel::cli
