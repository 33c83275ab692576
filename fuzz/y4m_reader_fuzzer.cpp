// libFuzzer target for the Y4M reader: any bytes must give frames or one
// clean error, never a crash, a hang or an oversized allocation. Frames that
// read also go through the host buffer and the writer, and must come back
// unchanged; 4:2:0 frames also take the filter's own path (the stored bytes
// straight to the host buffer and back), and 4:4:4 frames the compare
// source's path (subsampled both ways, repeated through the host buffer, the
// crop chosen and the picture drawn).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <cstring>

#include "cli/compare/picture.h"
#include "cli/scoring/subsample.h"
#include "cli/stream/host_buffer.h"
#include "cli/stream/y4m.h"

namespace {

using namespace quorvel::cli;

constexpr int64_t kMaxPixels = int64_t{1} << 16;
constexpr int kMaxFrames = 16;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

// Luma and the spread chroma survive the trip into the host buffer and back.
void CheckPassThrough(const Y4mFormat& f, const Planes& in) {
  if (f.chroma444) return;
  std::vector<quorvel::YccPixel> buffer(size_t(f.width) * f.height);
  const bool interlaced = f.interlace == 't' || f.interlace == 'b';
  SpreadToHost(in, interlaced, buffer.data(), f.width);
  Y4mFormat f444 = f;
  f444.chroma444 = true;
  Planes out;
  ResizePlanes(f444, &out);
  GatherFromHost(buffer.data(), f.width, &out, f.bitDepth);
  Check(out.y == in.y, "luma through the host buffer");
  for (int32_t y = 0; y < f.height; ++y) {
    const size_t line = size_t(ChromaLineForRow(y, in.chromaHeight, interlaced)) * in.chromaWidth;
    for (int32_t x = 0; x < f.width; ++x)
      Check(out.cb[size_t(y) * f.width + x] == in.cb[line + x / 2], "Cb through the host buffer");
  }
}

bool IsInterlaced(const Y4mFormat& f) { return f.interlace == 't' || f.interlace == 'b'; }

Y4mFormat As444(const Y4mFormat& f) {
  Y4mFormat f444 = f;
  f444.chroma444 = true;
  return f444;
}

// The filter's loop: the frame as stored, spread and gathered without planes,
// agrees with the planar path.
void CheckStoredPath(const Y4mFormat& f, const Planes& in, const uint8_t* raw) {
  if (f.chroma444) return;
  const size_t pixels = size_t(f.width) * f.height;
  std::vector<quorvel::YccPixel> viaPlanes(pixels), viaStored(pixels);
  SpreadToHost(in, IsInterlaced(f), viaPlanes.data(), f.width);
  SpreadStoredToHost(raw, f.width, f.height, f.bitDepth, IsInterlaced(f), viaStored.data(),
                     f.width);
  Check(std::memcmp(viaPlanes.data(), viaStored.data(), pixels * sizeof(quorvel::YccPixel)) == 0,
        "stored and planar spreads agree");
  std::vector<uint8_t> stored(size_t(FrameBytes(As444(f))));
  GatherHostToStored(viaStored.data(), f.width, f.width, f.height, f.bitDepth, stored.data());
  Planes out;
  ResizePlanes(As444(f), &out);
  GatherFromHost(viaPlanes.data(), f.width, &out, f.bitDepth);
  size_t at = 0;
  for (const std::vector<uint16_t>* plane : {&out.y, &out.cb, &out.cr})
    for (uint16_t v : *plane) {
      const uint16_t s = f.bitDepth > 8 ? uint16_t(stored[at] | stored[at + 1] << 8) : stored[at];
      at += f.bitDepth > 8 ? 2 : 1;
      Check(s == v, "stored and planar gathers agree");
    }
}

// compare's source path on a 4:4:4 frame: the 4:2:0 has its shape and range,
// and the crop and the picture stay within their bounds.
void CheckComparePath(const Y4mFormat& f, const Planes& in, bool drawPicture) {
  if (!f.chroma444) return;
  const uint16_t max = uint16_t((1u << f.bitDepth) - 1);
  for (bool interlaced : {false, true}) {
    Planes p420;
    SubsampleTo420(in, interlaced, &p420);
    Check(p420.y == in.y && p420.chromaWidth == (f.width + 1) / 2 &&
              p420.chromaHeight == (f.height + 1) / 2 &&
              p420.cb.size() == size_t(p420.chromaWidth) * p420.chromaHeight &&
              p420.cr.size() == p420.cb.size(),
          "4:2:0 of the source has its shape");
    for (const std::vector<uint16_t>* plane : {&p420.cb, &p420.cr})
      for (uint16_t v : *plane) Check(v <= max, "4:2:0 of the source within the depth");
    if (!drawPicture) continue;
    std::vector<quorvel::YccPixel> buffer(size_t(f.width) * f.height);
    SpreadToHost(p420, interlaced, buffer.data(), f.width);
    Planes repeated;
    ResizePlanes(f, &repeated);
    GatherFromHost(buffer.data(), f.width, &repeated, f.bitDepth);
    const CropRect size = DefaultCropSize(f.width, f.height);
    const CropRect crop = ChooseCrop(in, repeated, in, size.w, size.h);
    Check(crop.x >= 0 && crop.y >= 0 && crop.w > 0 && crop.h > 0 && crop.x + crop.w <= f.width &&
              crop.y + crop.h <= f.height,
          "the crop lies in the frame");
    const RgbImage picture =
        ComparisonPicture({"heading"}, {{&in, {"source"}}, {&repeated, {"repeated"}}}, crop);
    Check(picture.Width() <= 2000 && picture.Height() <= 1200, "the picture's size is bounded");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // fmemopen refuses an empty buffer; the empty stream has its own test.
  if (size == 0) return 0;
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (in == nullptr) return 0;
  Y4mReader reader(in, kMaxPixels);
  Y4mFormat format;
  std::string error;
  if (!reader.ReadHeader(&format, &error)) {
    Check(!error.empty(), "a refused header has a message");
    std::fclose(in);
    return 0;
  }
  Check(
      format.width > 0 && format.height > 0 && int64_t{format.width} * format.height <= kMaxPixels,
      "accepted sizes are within the limit");

  char* written = nullptr;
  size_t writtenSize = 0;
  std::FILE* out = open_memstream(&written, &writtenSize);
  Y4mWriter writer(out);
  Check(writer.WriteHeader(format), "header written");
  std::vector<Planes> frames;
  Y4mReader::Result r = Y4mReader::Result::kFrame;
  for (int i = 0; i < kMaxFrames; ++i) {
    Planes p;
    r = reader.ReadFrame(&p, &error);
    if (r != Y4mReader::Result::kFrame) break;
    CheckPassThrough(format, p);
    CheckStoredPath(format, p, reader.Raw());
    CheckComparePath(format, p, i == 0);
    Check(writer.WriteFrame(p), "frame written");
    frames.push_back(std::move(p));
  }
  if (r == Y4mReader::Result::kError) Check(!error.empty(), "a bad frame has a message");
  std::fclose(in);
  std::fclose(out);

  // What was written reads back as the same frames.
  std::FILE* again = fmemopen(written, writtenSize, "rb");
  Y4mReader reread(again, kMaxPixels);
  Y4mFormat back;
  Check(reread.ReadHeader(&back, &error), "written header reads back");
  Check(back.width == format.width && back.height == format.height &&
            back.bitDepth == format.bitDepth && back.chroma444 == format.chroma444 &&
            back.interlace == format.interlace,
        "written header says the same");
  for (const Planes& p : frames) {
    Planes q;
    Check(reread.ReadFrame(&q, &error) == Y4mReader::Result::kFrame, "written frame reads back");
    Check(q.y == p.y && q.cb == p.cb && q.cr == p.cr, "written frame has the same samples");
  }
  Planes q;
  Check(reread.ReadFrame(&q, &error) == Y4mReader::Result::kEnd,
        "nothing after the written frames");
  std::fclose(again);
  std::free(written);
  return 0;
}
