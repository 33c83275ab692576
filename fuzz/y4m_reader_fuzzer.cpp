// libFuzzer target for the Y4M reader: any bytes must give frames or one
// clean error, never a crash, a hang or an oversized allocation. Frames that
// read also go through the host buffer and the writer, and must come back
// unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
