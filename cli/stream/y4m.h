// YUV4MPEG2 streams: the header, the frames, and the planar samples they hold.
// The reader accepts 4:2:0 (any siting tag, or none) and 4:4:4, at 8 bits or at
// 9 to 16 bits (samples 16-bit little-endian); it checks everything it reads,
// refuses frames larger than its limit before allocating them, and reports
// every problem as one message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quorvel::cli {

// The largest frame accepted: at most 65536 pixels on a side and at most
// 8192 x 8192 pixels in all (a 4:4:4 host buffer of that size takes 384 MiB).
inline constexpr int32_t kMaxSide = 65536;
inline constexpr int64_t kMaxFramePixels = int64_t{8192} * 8192;
// Longest header accepted, from its signature to its newline. (A FRAME line's
// parameters are skipped whatever their length.)
inline constexpr size_t kMaxLineBytes = 64 * 1024;

struct Y4mFormat {
  int32_t width = 0, height = 0;
  int bitDepth = 8;                 // 8 .. 16; samples above 8 bits are 16-bit little-endian
  bool chroma444 = false;           // false: 4:2:0 (any siting tag), true: 4:4:4
  std::string colorTag;             // the C tag as read ("420jpeg", "444p10", ... empty if none)
  std::string frameRate, aspect;    // as read, e.g. "30000:1001", "1:1"; empty when absent
  char interlace = '?';             // 'p', 't', 'b', '?', 'm'
  std::vector<std::string> extras;  // X tags as read, without the leading 'X'
};

// Whether an I tag's value says the frames are interlaced (It, Ib).
inline bool IsInterlacedTag(char interlace) { return interlace == 't' || interlace == 'b'; }

struct Planes {  // one frame, planar samples 0 .. 2^bitDepth - 1
  int32_t width = 0, height = 0, chromaWidth = 0, chromaHeight = 0;
  int bitDepth = 8;                 // set by ResizePlanes from the format
  std::vector<uint16_t> y, cb, cr;  // row-major, tightly packed
};

// Sizes a Planes for `f` (4:2:0: chroma (w+1)/2 x (h+1)/2; 4:4:4: w x h) and sets its bitDepth.
void ResizePlanes(const Y4mFormat& f, Planes* p);

// A frame as stored (Y, Cb, Cr planes back to back) into `p`, sized for `f`.
void UnpackRawFrame(const Y4mFormat& f, const uint8_t* raw, Planes* p);

// Bytes of one frame as stored in the stream (without the FRAME line).
int64_t FrameBytes(const Y4mFormat& f);

// The colour tags the reader accepts, for messages.
std::string SupportedColorTags();

// The C tag that describes `f` ("420jpeg", "420p10", "444", "444p12", ...):
// f.colorTag when it agrees with chroma444 and bitDepth, otherwise the
// plain tag for them.
std::string ColorTagFor(const Y4mFormat& f);

class Y4mReader {
 public:
  // Frames above `maxFramePixels` pixels are refused (tests and the fuzzer
  // use a smaller limit).
  explicit Y4mReader(std::FILE* in, int64_t maxFramePixels = kMaxFramePixels);
  bool ReadHeader(Y4mFormat* format, std::string* error);  // false + message on bad input
  enum class Result { kFrame, kEnd, kError };
  Result ReadFrame(Planes* frame, std::string* error);  // kEnd at a clean end of stream
  int64_t FramesRead() const;

  // The same without the copy into Planes: on kFrame, Raw() holds the frame's
  // bytes as stored (Y, Cb, Cr planes back to back), valid until the next read.
  Result ReadRawFrame(std::string* error);
  const uint8_t* Raw() const { return reinterpret_cast<const uint8_t*>(raw_.data()); }

  // After kError: whether the stream simply ended inside a frame (its FRAME
  // line or its samples), the frames before it complete.
  bool EndedInsideFrame() const { return endedInsideFrame_; }

 private:
  enum class Line { kOk, kEnd, kError };
  // A line of at most kMaxLineBytes with the `alreadyRead` bytes before it.
  Line ReadLine(std::string* line, const char* what, size_t alreadyRead, std::string* error);
  // A frame's FRAME line; its parameters, of any length, are skipped.
  Line ReadFrameLine(const std::string& frameName, std::string* error);
  // The samples of the frame whose FRAME line was just read, into raw_.
  bool ReadSamples(const std::string& frameName, std::string* error);
  bool CheckSampleRange(std::string* error) const;

  std::FILE* in_;
  int64_t maxFramePixels_;
  Y4mFormat format_;
  bool headerRead_ = false;
  bool failed_ = false, endedInsideFrame_ = false;
  int64_t frames_ = 0;
  int64_t frameBytes_ = 0;
  std::vector<uint16_t> raw_;  // one frame as stored, reused across frames
};

class Y4mWriter {
 public:
  explicit Y4mWriter(std::FILE* out);
  // Writes the header for `format`; its C tag is ColorTagFor(format), and an
  // XYSCSS= extra (a chroma-layout hint) is rewritten to match it.
  bool WriteHeader(const Y4mFormat& format);  // false on a write error
  bool WriteFrame(const Planes& frame);
  // Writes a FRAME line and `bytes` bytes of a frame as stored.
  bool WriteRawFrame(const void* data, size_t bytes);

 private:
  std::FILE* out_;
  int bitDepth_ = 8;
  std::vector<uint8_t> raw_;  // one frame as written, reused across frames
};

}  // namespace quorvel::cli
