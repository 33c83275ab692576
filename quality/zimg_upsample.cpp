#include "quality/zimg_upsample.h"

#include <zimg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quorvel::quality {

using cli::Planes;

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Samples in rows 64-byte aligned, as zimg takes them: bytes at 8 bits, as
// zimg's own 8-bit users (ffmpeg's zscale, VapourSynth) hand them over, and
// its 8-bit path rounds; 16-bit words at 9 to 16 bits.
class AlignedPlane {
 public:
  AlignedPlane(int32_t w, int32_t h, int bitDepth)
      : bytes_(bitDepth <= 8 ? 1 : 2), stride_((size_t(w) * bytes_ + 63) / 64 * 64),
        data_(std::aligned_alloc(64, stride_ * size_t(h))) {}
  // Row y's first n samples from `from` (whose depth the plane was made for).
  void Store(int32_t y, const uint16_t* from, int32_t n) {
    if (bytes_ == 2) return (void)std::copy_n(from, n, Words(y));
    std::transform(from, from + n, Bytes(y), [](uint16_t v) { return uint8_t(v); });
  }
  // Row y's first `width` samples from the `n` of `from`, the last repeated.
  void StoreClamped(int32_t y, const uint16_t* from, int32_t n, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
      const uint16_t v = from[std::min(x, n - 1)];
      if (bytes_ == 2) Words(y)[x] = v;
      else Bytes(y)[x] = uint8_t(v);
    }
  }
  void Load(int32_t y, int32_t n, uint16_t* to) {
    if (bytes_ == 2) return (void)std::copy_n(Words(y), n, to);
    std::copy_n(Bytes(y), n, to);
  }
  void* Data() { return data_.get(); }
  ptrdiff_t Stride() const { return ptrdiff_t(stride_); }

 private:
  char* Row(int32_t y) { return static_cast<char*>(data_.get()) + stride_ * size_t(y); }
  uint16_t* Words(int32_t y) { return reinterpret_cast<uint16_t*>(Row(y)); }
  uint8_t* Bytes(int32_t y) { return reinterpret_cast<uint8_t*>(Row(y)); }

  size_t bytes_;
  size_t stride_;
  std::unique_ptr<void, FreeDeleter> data_;
};

// A frame, or one field of it: picture row i is frame row first + step i, its
// chroma line i the stream's line first + step i (of `lines` such lines).
struct Picture {
  int32_t first, step, rows, lines;
  zimg_field_parity_e parity;
};

std::string LastZimgError() {
  char message[256] = "";
  zimg_get_last_error(message, sizeof message);
  return std::string("zimg: ") + message;
}

zimg_image_format Format(int32_t w, int32_t h, int bitDepth, bool subsampled,
                         zimg_field_parity_e parity) {
  zimg_image_format f;
  zimg_image_format_default(&f, ZIMG_API_VERSION);
  f.width = unsigned(w);
  f.height = unsigned(h);
  f.pixel_type = bitDepth <= 8 ? ZIMG_PIXEL_BYTE : ZIMG_PIXEL_WORD;
  f.subsample_w = f.subsample_h = subsampled ? 1 : 0;
  f.color_family = ZIMG_COLOR_YUV;
  f.matrix_coefficients = ZIMG_MATRIX_BT470_BG;
  f.depth = unsigned(bitDepth);
  f.pixel_range = ZIMG_RANGE_LIMITED;
  f.field_parity = parity;
  f.chroma_location = ZIMG_CHROMA_LEFT;
  return f;
}

bool UpsamplePicture(const Planes& in, const Picture& p, Planes* out, std::string* error) {
  if (p.rows == 0) return true;
  const int32_t w = in.width, cw = in.chromaWidth;
  const int32_t width = w + (w & 1), height = p.rows + (p.rows & 1);
  const int bits = in.bitDepth;
  AlignedPlane src[3] = {{width, height, bits}, {cw, height / 2, bits}, {cw, height / 2, bits}};
  AlignedPlane dst[3] = {{width, height, bits}, {width, height, bits}, {width, height, bits}};
  for (int32_t i = 0; i < height; ++i)
    src[0].StoreClamped(i, &in.y[size_t(p.first + p.step * std::min(i, p.rows - 1)) * w], w, width);
  for (int32_t i = 0; i < height / 2; ++i) {
    // A field with no chroma line of its own (height 2) takes the stream's first.
    const int32_t line = p.lines == 0 ? 0 : p.first + p.step * std::min(i, p.lines - 1);
    src[1].Store(i, &in.cb[size_t(line) * cw], cw);
    src[2].Store(i, &in.cr[size_t(line) * cw], cw);
  }

  const zimg_image_format from = Format(width, height, in.bitDepth, true, p.parity);
  const zimg_image_format to = Format(width, height, in.bitDepth, false, p.parity);
  zimg_graph_builder_params params;
  zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
  params.resample_filter_uv = ZIMG_RESIZE_BILINEAR;
  params.dither_type = ZIMG_DITHER_NONE;
  std::unique_ptr<zimg_filter_graph, decltype(&zimg_filter_graph_free)> graph(
      zimg_filter_graph_build(&from, &to, &params), zimg_filter_graph_free);
  size_t tmpSize = 0;
  if (!graph || zimg_filter_graph_get_tmp_size(graph.get(), &tmpSize) != ZIMG_ERROR_SUCCESS) {
    *error = LastZimgError();
    return false;
  }
  std::unique_ptr<void, FreeDeleter> tmp(std::aligned_alloc(64, (tmpSize + 63) / 64 * 64 + 64));
  zimg_image_buffer_const srcBuffer = {ZIMG_API_VERSION, {}};
  zimg_image_buffer dstBuffer = {ZIMG_API_VERSION, {}};
  for (int c = 0; c < 3; ++c) {
    srcBuffer.plane[c] = {src[c].Data(), src[c].Stride(), ZIMG_BUFFER_MAX};
    dstBuffer.plane[c] = {dst[c].Data(), dst[c].Stride(), ZIMG_BUFFER_MAX};
  }
  if (zimg_filter_graph_process(graph.get(), &srcBuffer, &dstBuffer, tmp.get(), nullptr, nullptr,
                                nullptr, nullptr) != ZIMG_ERROR_SUCCESS) {
    *error = LastZimgError();
    return false;
  }
  for (int32_t i = 0; i < p.rows; ++i) {
    const size_t o = size_t(p.first + p.step * i) * w;
    dst[0].Load(i, w, &out->y[o]);
    dst[1].Load(i, w, &out->cb[o]);
    dst[2].Load(i, w, &out->cr[o]);
  }
  return true;
}

}  // namespace

bool ZimgUpsample(const Planes& in420, bool interlaced, Planes* out444, std::string* error) {
  cli::Y4mFormat f;
  f.width = in420.width;
  f.height = in420.height;
  f.bitDepth = in420.bitDepth;
  f.chroma444 = true;
  cli::ResizePlanes(f, out444);
  const int32_t h = in420.height, ch = in420.chromaHeight;
  if (!interlaced)
    return UpsamplePicture(in420, {0, 1, h, ch, ZIMG_FIELD_PROGRESSIVE}, out444, error);
  return UpsamplePicture(in420, {0, 2, (h + 1) / 2, (ch + 1) / 2, ZIMG_FIELD_TOP}, out444, error) &&
         UpsamplePicture(in420, {1, 2, h / 2, ch / 2, ZIMG_FIELD_BOTTOM}, out444, error);
}

}  // namespace quorvel::quality
