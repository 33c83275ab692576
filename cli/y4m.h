// YUV4MPEG2 streams: the header, the frames, and the planar samples they hold.
// The reader accepts 4:2:0 (any siting tag, or none) and 4:4:4, at 8 bits or at
// 9 to 16 bits (samples 16-bit little-endian); it validates everything it reads
// and never allocates more than kMaxFrameBytes for one frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quorvel::cli {

// Refused before allocating: a frame whose planar samples (as held in Planes,
// two bytes each) would take more than this. 8192 x 8192 4:4:4 fits (384 MiB).
inline constexpr int64_t kMaxFrameBytes = int64_t{512} << 20;
// Longest header line accepted (the FRAME line too); longer is not a stream.
inline constexpr size_t kMaxHeaderBytes = 64 * 1024;

struct Y4mFormat {
  int32_t width = 0, height = 0;
  int bitDepth = 8;                 // 8 .. 16; samples above 8 bits are 16-bit little-endian
  bool chroma444 = false;           // false: 4:2:0 (any siting tag), true: 4:4:4
  std::string colorTag;             // the C tag as read ("420jpeg", "444p10", ... empty if none)
  std::string frameRate, aspect;    // as read, e.g. "30000:1001", "1:1"; empty when absent
  char interlace = '?';             // 'p', 't', 'b', '?', 'm'
  std::vector<std::string> extras;  // X tags as read, without the leading 'X'
};

struct Planes {                     // one frame, planar samples 0 .. 2^bitDepth - 1
  int32_t width = 0, height = 0, chromaWidth = 0, chromaHeight = 0;
  int bitDepth = 8;                 // set by ResizePlanes from the format
  std::vector<uint16_t> y, cb, cr;  // row-major, tightly packed
};

// Sizes a Planes for `f` (4:2:0: chroma (w+1)/2 x (h+1)/2; 4:4:4: w x h) and sets its bitDepth.
void ResizePlanes(const Y4mFormat& f, Planes* p);

// The colour formats the reader accepts, for messages.
const char* SupportedColorFormats();

class Y4mReader {
 public:
  explicit Y4mReader(std::FILE* in);
  bool ReadHeader(Y4mFormat* format, std::string* error);   // false + message on bad input
  enum class Result { kFrame, kEnd, kError };
  Result ReadFrame(Planes* frame, std::string* error);      // kEnd at a clean end of stream
  int64_t FramesRead() const;

 private:
  bool ReadLine(std::string* line, bool* atEnd, std::string* error);
  bool ReadPlane(uint16_t* dst, size_t count);

  std::FILE* in_;
  Y4mFormat format_;
  bool headerRead_ = false;
  int64_t frames_ = 0;
  std::vector<uint8_t> raw_;  // one plane's bytes as read, reused across frames
};

class Y4mWriter {
 public:
  explicit Y4mWriter(std::FILE* out);
  bool WriteHeader(const Y4mFormat& format);                // false on a write error
  bool WriteFrame(const Planes& frame);

 private:
  bool WritePlane(const uint16_t* src, size_t count);

  std::FILE* out_;
  int bitDepth_ = 8;
  std::vector<uint8_t> raw_;  // one plane's bytes as written, reused across frames
};

}  // namespace quorvel::cli
