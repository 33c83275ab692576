#include "cli/estimate/field_displacement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cli/scoring/subsample.h"

namespace quorvel::cli {
namespace {

// A picture with detail in every direction, 8 bits.
uint16_t Picture(double x, double y) {
  return uint16_t(std::lround(128 + 50 * std::sin(0.31 * x + 0.17 * y) +
                              40 * std::sin(0.11 * x - 0.23 * y) + 20 * std::sin(0.53 * x)));
}

// A 96 x 64 frame whose odd rows show the picture `odd` pixels further right
// than its even rows do: the two fields of a sideways pan.
Planes Frame(int odd) {
  Planes f;
  SetFrameShape(96, 64, 8, true, &f);
  f.y.resize(96 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) f.y[size_t(y * 96 + x)] = Picture(x - (y % 2 ? odd : 0), y);
  return f;
}

TEST(FieldDisplacement, FindsHowFarTheOddFieldLiesSideways) {
  for (int odd : {-3, -2, -1, 1, 2, 3}) EXPECT_EQ(FieldDisplacement(Frame(odd)), odd) << odd;
}

// A progressive frame, a flat one, and one of thin slanting lines, whose
// rows match the rows around them a step to either side equally well.
TEST(FieldDisplacement, FindsNoneInAFrameTakenWhole) {
  EXPECT_EQ(FieldDisplacement(Frame(0)), 0);
  Planes flat = Frame(0);
  flat.y.assign(flat.y.size(), 90);
  EXPECT_EQ(FieldDisplacement(flat), 0);
  Planes hatched = Frame(0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) hatched.y[size_t(y * 96 + x)] = (x + y) % 8 == 0 ? 200 : 40;
  EXPECT_EQ(FieldDisplacement(hatched), 0);
}

}  // namespace
}  // namespace quorvel::cli
