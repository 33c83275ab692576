// The frame as the kernels see it: the only way a kernel addresses pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/records.h"

namespace quorvel {

struct FrameView {
  YccPixel* pixels = nullptr;
  int32_t w = 0;      // columns 0 .. w-1 are the picture
  int32_t h = 0;      // rows 0 .. h-1 are the picture
  int32_t pitch = 0;  // pixels from one row to the next

  // Pixel (x, y) is pixels[y * pitch + x]. A record without a buffer, with a
  // size below 1 or with a pitch below the width gives an empty view, which
  // every kernel treats as nothing to do.
  static FrameView FromRecord(const FrameRecord& r) {
    FrameView v;
    if (r.pixels == nullptr || r.w <= 0 || r.h <= 0 || r.pitch < r.w) return v;
    v.pixels = r.pixels;
    v.w = r.w;
    v.h = r.h;
    v.pitch = r.pitch;
    return v;
  }

  bool Empty() const { return w <= 0 || h <= 0; }
  YccPixel* Row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * pitch; }
  YccPixel& At(int32_t x, int32_t y) const { return Row(y)[x]; }
};

}  // namespace quorvel
