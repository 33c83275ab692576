#include "cli/scoring/squared_error.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/random_seed.h"

namespace quorvel::cli {
namespace {

// The full 16-bit range: every difference squared is near 2^32, so a sum
// kept in 32 bits, or a difference kept signed in 16, shows at once.
TEST(SquaredError, SumsWholeRangeDifferences) {
  const std::vector<uint16_t> a = {65535, 0, 40000, 7, 32768, 32767, 1, 0, 65535};
  const std::vector<uint16_t> b = {0, 65535, 1000, 7, 32767, 32768, 0, 1, 65535};
  const uint64_t expected = 2 * 65535ull * 65535 + 39000ull * 39000 + 4;
  for (SquaredErrorFn* version : SquaredErrorVersions())
    EXPECT_EQ(version(a.data(), b.data(), a.size()), expected);
}

// The vector versions against the C one: every length up to 40 (their tails),
// long runs, any samples and the extremes, and nothing read past n (the
// runs end where a guard value would change the sum).
TEST(SquaredError, VectorMatchesC) {
  std::mt19937 rng(test::Seed());
  for (int trial = 0; trial < 300; ++trial) {
    const size_t n = trial < 41 ? size_t(trial) : 41 + rng() % 5000;
    std::vector<uint16_t> a(n + 8, 65535), b(n + 8, 0);
    for (size_t i = 0; i < n; ++i) {
      const bool extreme = rng() % 4 == 0;
      a[i] = uint16_t(extreme ? (rng() % 2 ? 65535 : 0) : rng());
      b[i] = uint16_t(extreme ? (rng() % 2 ? 65535 : 0) : rng());
    }
    for (SquaredErrorFn* version : SquaredErrorVersions())
      ASSERT_EQ(version(a.data(), b.data(), n), SquaredError_C(a.data(), b.data(), n))
          << "seed " << test::Seed() << " n " << n;
  }
}

}  // namespace
}  // namespace quorvel::cli
