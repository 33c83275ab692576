// Where the picture's crop lands (ChooseCrop).
#include <gtest/gtest.h>

#include <string>

#include "cli/compare/picture.h"

namespace quorvel::cli {
namespace {

// A flat 4:4:4 frame of the given chroma value.
Planes Flat(int32_t w, int32_t h, uint16_t chroma) {
  Y4mFormat f;
  f.width = w;
  f.height = h;
  f.chroma444 = true;
  Planes p;
  ResizePlanes(f, &p);
  for (auto* plane : {&p.y, &p.cb, &p.cr}) plane->assign(plane->size(), chroma);
  return p;
}

// Sets the chroma of the block at (x, y), w x h, to `value`.
void Block(Planes* p, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t value) {
  for (int32_t r = y; r < y + h; ++r)
    for (int32_t c = x; c < x + w; ++c)
      p->cb[size_t(r) * p->width + c] = p->cr[r * p->width + c] = value;
}

TEST(ChooseCrop, WhereTheBetterSettingGainsMostAmongTheDetailedWindows) {
  struct Case {
    const char* what;
    uint16_t secondError;  // how far the worse setting is off in the second block
    bool betterFixesSecond, betterFixesFirst;
    int32_t x, y;
  };
  const Case cases[] = {
      {"the better setting fixes the second block", 90, true, false, 40, 24},
      {"it fixes the first", 90, false, true, 8, 8},
      {"no gain anywhere: where the worse errs most", 90, false, false, 8, 8},
      {"too little detail in the second block to count", 110, true, false, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Planes source = Flat(64, 48, 128);
    Planes worse = source, better = source;
    Block(&worse, 8, 8, 8, 8, 60);  // off by 68
    // Off by 38 (over a quarter of the first block's squared error) or 18 (under).
    Block(&worse, 40, 24, 8, 8, c.secondError);
    if (!c.betterFixesFirst) Block(&better, 8, 8, 8, 8, 60);
    if (!c.betterFixesSecond) Block(&better, 40, 24, 8, 8, c.secondError);
    const CropRect r = ChooseCrop(source, worse, better, 8, 8);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.w, 8);
    EXPECT_EQ(r.h, 8);
  }
}

TEST(ChooseCrop, StaysOnTheGridAndInsideTheFrame) {
  const Planes source = Flat(37, 23, 128);
  Planes worse = source;
  Block(&worse, 13, 7, 5, 5, 30);
  const CropRect r = ChooseCrop(source, worse, source, 8, 8);
  EXPECT_EQ(r.x % 2, 0);
  EXPECT_EQ(r.y % 4, 0);
  EXPECT_LE(r.x + r.w, 37);
  EXPECT_LE(r.y + r.h, 23);
  EXPECT_TRUE(r.x <= 13 && r.x + r.w >= 18 && r.y <= 7 && r.y + r.h >= 12)
      << r.x << "," << r.y << " misses the block";

  const CropRect whole = ChooseCrop(Flat(10, 3, 1), Flat(10, 3, 2), Flat(10, 3, 2), 96, 72);
  EXPECT_EQ(whole.x, 0);
  EXPECT_EQ(whole.y, 0);
  EXPECT_EQ(whole.w, 10);
  EXPECT_EQ(whole.h, 3);
}

}  // namespace
}  // namespace quorvel::cli
