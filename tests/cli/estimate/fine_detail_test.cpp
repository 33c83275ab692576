#include "cli/estimate/fine_detail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvel::cli {
namespace {

constexpr int32_t kW = 64, kH = 8;

// A w x h plane whose lines are `line(x)`.
template <typename F>
std::vector<uint16_t> Plane(F line) {
  std::vector<uint16_t> p(size_t(kW) * kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) p[size_t(y) * kW + x] = uint16_t(line(x));
  return p;
}

double Share(const std::vector<uint16_t>& plane) {
  FineDetail d;
  d.Add(plane, kW, kH);
  return d.Share();
}

// The share of fine detail grows with how much of a line's variation is in
// its finest octave: a ramp or a slow wave has the least there, a wave near
// the finest the plane holds the most; alternating samples nothing else.
TEST(FineDetail, ShareFollowsTheFinestOctave) {
  const double slow = Share(Plane([](int32_t x) { return 128 + 60 * std::sin(x * 0.2); }));
  const double ramp = Share(Plane([](int32_t x) { return 10 + 3 * x; }));
  const double fast = Share(Plane([](int32_t x) { return 128 + 60 * std::sin(x * 1.3); }));
  // A ramp: neighbours 3 apart, neighbouring pairs' means 6 apart.
  EXPECT_NEAR(ramp, 0.25 * 63.0 / 31.0, 1e-9);
  EXPECT_NEAR(slow, ramp, 0.05);
  EXPECT_GT(fast, 1.0);
  // Alternating samples: pairs' means are all alike.
  EXPECT_EQ(Share(Plane([](int32_t x) { return x % 2 ? 100 : 50; })), 0);
  EXPECT_EQ(Share(Plane([](int32_t) { return 77; })), 0);
}

TEST(FineDetail, ChromaAgainstTheStandIn) {
  FineDetail soft, sharp, flat;
  soft.Add(Plane([](int32_t x) { return 128 + 60 * std::sin(x * 0.2); }), kW, kH);
  sharp.Add(Plane([](int32_t x) { return 128 + 60 * std::sin(x * 1.3); }), kW, kH);
  flat.Add(Plane([](int32_t) { return 128; }), kW, kH);
  EXPECT_LT(ChromaFineDetail(soft, sharp), 0.85);
  EXPECT_GT(ChromaFineDetail(sharp, soft), 1.0);
  EXPECT_DOUBLE_EQ(ChromaFineDetail(soft, soft), 1.0);
  // Flat on either side tells nothing.
  EXPECT_EQ(ChromaFineDetail(flat, sharp), 1.0);
  EXPECT_EQ(ChromaFineDetail(sharp, flat), 1.0);
  // Sums add: two planes of one kind share as one does.
  FineDetail twice = soft;
  twice.Add(soft);
  EXPECT_DOUBLE_EQ(twice.Share(), soft.Share());
}

}  // namespace
}  // namespace quorvel::cli
