// An independent model of the filter for tests: one chroma plane at a time,
// dense, every output computed from the untouched input plane.
#pragma once

#include <cstdint>
#include <vector>

#include "host/plugin_host.h"

namespace quorvel::test {

// Access is unchecked: x must lie in 0 .. w-1 and y in 0 .. h-1.
struct Plane {
  int32_t w = 0, h = 0;
  std::vector<int32_t> v;  // row-major, w * h
  int32_t& operator()(int32_t x, int32_t y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
  int32_t operator()(int32_t x, int32_t y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

// Division truncates toward zero, so this is not a shift: (1, 2) gives 2, but (-1, -1) gives -1 /
// 2 = 0.
inline int32_t ModelAvgUp(int32_t a, int32_t b) { return (a + b + 1) / 2; }
inline int32_t ModelAvgDown(int32_t a, int32_t b) { return (a + b) / 2; }
// Rounds toward minus infinity for d > 0: -5 over 4 gives -(8 / 4) = -2.
inline int32_t ModelFloorDiv(int32_t v, int32_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// Vertical step: every output row is a function of input rows only.
inline Plane ModelVertical(const Plane& in, int32_t method, bool progressive) {
  Plane out = in;
  const int32_t h = in.h;
  auto rows = [&](auto f) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < in.w; ++x) out(x, y) = f(x, y);
  };
  if (method < 1 || method > 3) return out;
  if (progressive && method != 3) {
    // Odd rows are rebuilt from the even rows around them; with h 4, row 3 has none below and
    // repeats row 2.
    rows([&](int32_t x, int32_t y) {
      if (y % 2 == 0) return in(x, y);
      return y + 1 < h ? ModelAvgUp(in(x, y - 1), in(x, y + 1)) : in(x, y - 1);
    });
  } else if (progressive) {
    // Rows pair up as 1-2, 3-4 and so on, each weighted 3:1 towards itself: a pair 0, 8 becomes 2,
    // 6.
    rows([&](int32_t x, int32_t y) {
      if (y % 2 == 1 && y + 1 < h) return ModelFloorDiv(3 * in(x, y) + in(x, y + 1) + 2, 4);
      if (y % 2 == 0 && y > 0) return ModelFloorDiv(in(x, y - 1) + 3 * in(x, y) + 2, 4);
      return in(x, y);
    });
  } else if (method == 1) {
    // Neighbours are two rows away, in the same field. Row 1 has none above and takes row 3.
    rows([&](int32_t x, int32_t y) {
      const int32_t k = y % 4;
      if (k == 0 || k == 3) return in(x, y);
      if (y == 1) return h > 3 ? in(x, 3) : in(x, 1);
      return y + 2 < h ? ModelAvgUp(in(x, y - 2), in(x, y + 2)) : in(x, y - 2);
    });
  } else if (method == 2) {
    rows([&](int32_t x, int32_t y) {
      if (y % 4 < 2) return in(x, y);
      return y + 2 < h ? ModelAvgDown(in(x, y - 2), in(x, y + 2)) : in(x, y - 2);
    });
  } else {
    rows([&](int32_t x, int32_t y) {
      // For y 7, b is 4, so the group is rows 6 to 9.
      const int32_t b = (y - 2) / 4 * 4;  // group of rows b+2 .. b+5
      if (y < 2 || b + 4 >= h) return in(x, y);
      const bool oddInside = b + 5 < h;
      switch (y - b) {
        // With 0 in row b+2 and 8 in row b+4, these give 3 and 7.
        case 2: return ModelFloorDiv(5 * in(x, b + 2) + 3 * in(x, b + 4) + 4, 8);
        case 4: return ModelFloorDiv(7 * in(x, b + 4) + in(x, b + 2) + 4, 8);
        case 3: return oddInside ? ModelFloorDiv(7 * in(x, b + 3) + in(x, b + 5) + 4, 8) : in(x, y);
        default:
          return oddInside ? ModelFloorDiv(5 * in(x, b + 5) + 3 * in(x, b + 3) + 4, 8) : in(x, y);
      }
    });
  }
  return out;
}

// Even columns stay; a last odd column repeats its left neighbour.
inline Plane ModelHorizontal(const Plane& in) {
  Plane out = in;
  for (int32_t y = 0; y < in.h; ++y)
    for (int32_t x = 1; x < in.w; x += 2)
      out(x, y) = x + 1 < in.w ? ModelAvgUp(in(x - 1, y), in(x + 1, y)) : in(x - 1, y);
  return out;
}

// The horizontal step reads the vertical result, and both round, so their order matters.
inline Plane ModelFilter(const Plane& in, const host::Controls& c) {
  Plane out = ModelVertical(in, c.vertical, c.progressive != 0);
  return c.horizontal == 1 ? ModelHorizontal(out) : out;
}

}  // namespace quorvel::test
