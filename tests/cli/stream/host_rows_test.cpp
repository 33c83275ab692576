/*
 * Runs two sets of row kernels, one asked for as fast and one as the reference, on the same random
 * rows and requires identical results. Each test draws widths, fills the input for several bit
 * depths, calls both kernels and then checks the guard bands and the output. The fixture owns the
 * random generator that all this data comes from, and failure messages carry the seed, width and
 * depth needed to repeat a case.
 */
#include "cli/stream/host_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/random_seed.h"

namespace quorvel::cli {
namespace {

// Marker values around each row: a kernel that writes outside its w columns
// changes them.
constexpr int32_t kGuard = 16;
constexpr YccPixel kMarkerPixel{1, 2, 3};

// The vector rows against the C rows: random widths (1, odd, not a multiple
// of the vector width, long), extremes, and nothing written before or after
// the row.
class HostRows : public testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so each starts from the same seed and its data
  // does not depend on which tests ran before.
  void SetUp() override {
    rng_.seed(test::Seed());
    fast_ = HostRowKernelsFor(true);
    ref_ = HostRowKernelsFor(false);
  }
  static std::string Where(int32_t w, int bits) {
    return "seed " + std::to_string(test::Seed()) + " width " + std::to_string(w) + " bits " +
           std::to_string(bits);
  }
  // Every width from 1 to 40, then 20 random ones from 41 to 2040. The draws advance rng_, so
  // changing their number changes all samples that follow.
  std::vector<int32_t> Widths() {
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 40; ++w) widths.push_back(w);
    for (int i = 0; i < 20; ++i) widths.push_back(41 + int32_t(rng_() % 2000));
    return widths;
  }
  int16_t HostValue() {
    // The ends, and values either side of a half at 8 and 10 bits.
    static const int16_t kExtremes[] = {-32768, 32767, -32767, 32766, -16448, -16384, 16256,
                                        16320,  -65,   -64,    63,    64,     -17,    -16,
                                        15,     16,    -1,     0,     1};
    // At 8 bits a sample is 128 host units, so 16320 lies 127.5 samples above the centre: 128 +
    // 127.5 rounds up to 256 and has to be clamped to 255.
    if (rng_() % 3 == 0) return kExtremes[rng_() % (sizeof kExtremes / sizeof kExtremes[0])];
    return int16_t(rng_());
  }
  uint16_t Sample(int bits) {
    const uint32_t max = (1u << bits) - 1;
    // About a quarter of the samples are 0 or the maximum. None exceeds the depth's range, so the
    // kernels are compared on valid samples only.
    return uint16_t(rng_() % 4 == 0 ? (rng_() % 2 ? max : 0) : rng_() % (max + 1));
  }
  std::mt19937 rng_;
  HostRowKernels fast_{}, ref_{};
};

// Three planes of w samples, each between guard bands of `marker`.
template <typename T>
struct GuardedPlanes {
  // Planes lie w + 32 elements apart. With w = 5 the stride is 37, and plane 1 starts at 37 + 16 =
  // 53.
  GuardedPlanes(int32_t w, T marker) : w(w), marker(marker), data(3 * (w + 2 * kGuard), marker) {}
  T* Plane(int i) { return data.data() + size_t(i) * (w + 2 * kGuard) + kGuard; }
  // "before" or "after" when a guard of plane i changed, else "".
  std::string Overwrite(int i) const {
    const T* p = data.data() + size_t(i) * (w + 2 * kGuard);
    for (int32_t x = 0; x < kGuard; ++x) {
      if (p[x] != marker) return "before";
      if (p[kGuard + w + x] != marker) return "after";
    }
    return "";
  }
  int32_t w;
  T marker;
  std::vector<T> data;
};

bool Same(const YccPixel& a, const YccPixel& b) {
  return a.y == b.y && a.cb == b.cb && a.cr == b.cr;
}

TEST_F(HostRows, SpreadMatchesTheCRows) {
  for (int32_t w : Widths()) {
    for (int bits : {8, 9, 10, 12, 15, 16}) {
      // Rounded up, so an odd width has a last chroma sample that covers one column: w = 5 gives
      // 3. The source rows have no spare elements, which lets a memory checker catch a read past
      // their end.
      const int32_t cw = (w + 1) / 2;
      std::vector<uint16_t> y(w), cb(cw), cr(cw);
      std::vector<uint8_t> y8(w), cb8(cw), cr8(cw);
      // The byte copies are used only at 8 bits, where the narrowing loses nothing.
      for (int32_t i = 0; i < w; ++i) y8[i] = uint8_t(y[i] = Sample(bits));
      for (int32_t i = 0; i < cw; ++i) {
        cb8[i] = uint8_t(cb[i] = Sample(bits));
        cr8[i] = uint8_t(cr[i] = Sample(bits));
      }
      std::vector<YccPixel> a(w + 2 * kGuard, kMarkerPixel), b = a;
      if (bits == 8) {
        fast_.spread8(y8.data(), cb8.data(), cr8.data(), w, a.data() + kGuard);
        ref_.spread8(y8.data(), cb8.data(), cr8.data(), w, b.data() + kGuard);
      } else {
        fast_.spread16(y.data(), cb.data(), cr.data(), w, bits, a.data() + kGuard);
        ref_.spread16(y.data(), cb.data(), cr.data(), w, bits, b.data() + kGuard);
      }
      for (int32_t x = 0; x < kGuard; ++x) {
        ASSERT_TRUE(Same(a[x], kMarkerPixel)) << "overwrite before, " << Where(w, bits);
        ASSERT_TRUE(Same(a[kGuard + w + x], kMarkerPixel)) << "overwrite after, " << Where(w, bits);
      }
      for (int32_t x = 0; x < w; ++x)
        ASSERT_TRUE(Same(a[kGuard + x], b[kGuard + x])) << "column " << x << ", " << Where(w, bits);
    }
  }
}

TEST_F(HostRows, GatherMatchesTheCRows) {
  for (int32_t w : Widths()) {
    for (int bits : {8, 9, 10, 12, 15, 16}) {
      std::vector<YccPixel> src(w);
      // Braces evaluate their elements left to right, so the three draws come in a fixed order and
      // a seed gives the same pixels everywhere. The values cover the whole 16-bit range, which
      // also exercises clamping.
      for (YccPixel& p : src) p = YccPixel{HostValue(), HostValue(), HostValue()};
      if (bits == 8) {
        // Both buffers need the same marker, because they are later compared whole.
        GuardedPlanes<uint8_t> a(w, 0x5a), b(w, 0x5a);
        fast_.gather8(src.data(), w, a.Plane(0), a.Plane(1), a.Plane(2));
        ref_.gather8(src.data(), w, b.Plane(0), b.Plane(1), b.Plane(2));
        for (int i = 0; i < 3; ++i)
          ASSERT_EQ(a.Overwrite(i), "") << "plane " << i << ", " << Where(w, bits);
        // The guards are part of this comparison: those of a are known to be intact, so equality
        // shows that the C row stayed within its columns too.
        ASSERT_EQ(a.data, b.data) << Where(w, bits);
      } else {
        GuardedPlanes<uint16_t> a(w, 0x5a5a), b(w, 0x5a5a);
        fast_.gather16(src.data(), w, bits, a.Plane(0), a.Plane(1), a.Plane(2));
        ref_.gather16(src.data(), w, bits, b.Plane(0), b.Plane(1), b.Plane(2));
        for (int i = 0; i < 3; ++i)
          ASSERT_EQ(a.Overwrite(i), "") << "plane " << i << ", " << Where(w, bits);
        ASSERT_EQ(a.data, b.data) << Where(w, bits);
      }
    }
  }
}

}  // namespace
}  // namespace quorvel::cli
