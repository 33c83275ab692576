/*
 * Converts whole frames between tightly packed planes and the host's interleaved buffer, whose
 * rows lie pitch pixels apart. The public functions find where the planes start and hand over to
 * two templates, Spread for 4:2:0 in and Gather for 4:4:4 out, which walk the rows. The sample
 * type picks the row overload, which calls a kernel from one shared table.
 */
#include "cli/stream/host_buffer.h"

#include <algorithm>
#include <cstddef>

#include "cli/stream/host_rows.h"

namespace quorvel::cli {

namespace {

const HostRowKernels& Kernels() {
  // Chosen on the first call and kept, so the CPU is asked once and not for each row.
  static const HostRowKernels kernels = HostRowKernelsFor(true);
  return kernels;
}

void SpreadRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t w, int /*bits*/,
               YccPixel* dst) {
  Kernels().spread8(y, cb, cr, w, dst);
}
void SpreadRow(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, int32_t w, int bits,
               YccPixel* dst) {
  Kernels().spread16(y, cb, cr, w, bits, dst);
}
void GatherRow(const YccPixel* src, int32_t w, int /*bits*/, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  Kernels().gather8(src, w, y, cb, cr);
}
void GatherRow(const YccPixel* src, int32_t w, int bits, uint16_t* y, uint16_t* cb, uint16_t* cr) {
  Kernels().gather16(src, w, bits, y, cb, cr);
}

template <typename T>
void Spread(const T* y, const T* cb, const T* cr, int32_t w, int32_t h, int bitDepth,
            bool interlaced, YccPixel* buffer, int32_t pitch) {
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (int32_t row = 0; row < h; ++row) {
    const ptrdiff_t c = static_cast<ptrdiff_t>(ChromaLineForRow(row, ch, interlaced)) * cw;
    SpreadRow(y + static_cast<ptrdiff_t>(row) * w, cb + c, cr + c, w, bitDepth,
              buffer + static_cast<ptrdiff_t>(row) * pitch);
  }
}

template <typename T>
void Gather(const YccPixel* buffer, int32_t pitch, int32_t w, int32_t h, int bitDepth, T* y, T* cb,
            T* cr) {
  for (int32_t row = 0; row < h; ++row) {
    const ptrdiff_t o = static_cast<ptrdiff_t>(row) * w;
    GatherRow(buffer + static_cast<ptrdiff_t>(row) * pitch, w, bitDepth, y + o, cb + o, cr + o);
  }
}

}  // namespace

int32_t ChromaLineForRow(int32_t row, int32_t chromaHeight, bool interlaced) {
  if (!interlaced) return row / 2;
  // Field f = row % 2 holds frame rows 2i + f; its chroma line k (stream line
  // 2k + f) covers field rows 2k and 2k + 1.
  const int32_t field = row & 1;
  int32_t line = 2 * (row / 4) + field;
  if (line >= chromaHeight) line = (chromaHeight - 1) - (((chromaHeight - 1) & 1) != field ? 1 : 0);
  return std::max(line, 0);
}

void SpreadToHost(const Planes& in420, bool interlaced, YccPixel* buffer, int32_t pitch) {
  Spread(in420.y.data(), in420.cb.data(), in420.cr.data(), in420.width, in420.height,
         in420.bitDepth, interlaced, buffer, pitch);
}

void GatherFromHost(const YccPixel* buffer, int32_t pitch, Planes* out444, int bitDepth) {
  Gather(buffer, pitch, out444->width, out444->height, bitDepth, out444->y.data(),
         out444->cb.data(), out444->cr.data());
}

void GatherRowFromHost(const YccPixel* row, int32_t width, int bitDepth, uint16_t* y, uint16_t* cb,
                       uint16_t* cr) {
  // Even at 8 bits this runs the 16-bit kernel, since the overload follows the uint16_t pointers
  // and not bitDepth.
  GatherRow(row, width, bitDepth, y, cb, cr);
}

void SpreadStoredToHost(const void* stored420, int32_t width, int32_t height, int bitDepth,
                        bool interlaced, YccPixel* buffer, int32_t pitch) {
  const size_t luma = static_cast<size_t>(width) * height;
  // Offsets count samples, not bytes, as they are added to typed pointers. A 5x3 frame has 15 luma
  // and 3 * 2 = 6 chroma samples, so Cb starts at 15 and Cr at 21.
  const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
  if (bitDepth > 8) {
    const uint16_t* y = static_cast<const uint16_t*>(stored420);
    Spread(y, y + luma, y + luma + chroma, width, height, bitDepth, interlaced, buffer, pitch);
  } else {
    const uint8_t* y = static_cast<const uint8_t*>(stored420);
    Spread(y, y + luma, y + luma + chroma, width, height, bitDepth, interlaced, buffer, pitch);
  }
}

void GatherHostToStored(const YccPixel* buffer, int32_t pitch, int32_t width, int32_t height,
                        int bitDepth, void* stored444) {
  const size_t plane = static_cast<size_t>(width) * height;
  if (bitDepth > 8) {
    uint16_t* y = static_cast<uint16_t*>(stored444);
    Gather(buffer, pitch, width, height, bitDepth, y, y + plane, y + 2 * plane);
  } else {
    uint8_t* y = static_cast<uint8_t*>(stored444);
    Gather(buffer, pitch, width, height, bitDepth, y, y + plane, y + 2 * plane);
  }
}

}  // namespace quorvel::cli
