/*
 * Reads and writes YUV4MPEG2 streams: header tags become a Y4mFormat, and samples move between the
 * stream's bytes and Planes. Reading starts with ReadHeader, which checks the first bytes, parses
 * the tags and fixes the frame size; ReadRawFrame then takes a FRAME line and that many bytes into
 * raw_, and ReadFrame adds the unpacking. An error leaves failed_ set, so ReadRawFrame refuses to
 * go on from a position that may no longer be a frame boundary. For writing, WriteHeader comes
 * first, because it sets the sample size WriteFrame uses.
 */
#include "cli/stream/y4m.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/language/error_text.h"
#include "cli/language/translate.h"

namespace quorvel::cli {

// CheckSampleRange reads raw_ as uint16_t, and UnpackRawFrame and WriteFrame copy 16-bit samples
// with memcpy; none of them swaps bytes.
static_assert(std::endian::native == std::endian::little,
              "stream samples above 8 bits are little-endian and are used as they are read");

namespace {

constexpr std::string_view kMagic = "YUV4MPEG2";

// `s` shortened and with anything unprintable escaped, for messages.
std::string Printable(std::string_view s, size_t limit = 40) {
  std::string out;
  // The limit counts input bytes, not output characters: 40 unprintable bytes give 160 characters,
  // as each becomes \x and two hex digits.
  for (size_t i = 0; i < s.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The quote and the backslash are escaped too, because messages put this text in quotes and a
    // backslash starts an escape. A newline (0x0a) comes out as \x0a.
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (s.size() > limit) out += "...";
  return out;
}

std::string ReadErrorMessage(std::FILE* in) {
  return ferror(in) ? Tr("cannot read the input: %1$s", ErrorText(errno))
                    : Tr("cannot read the input: unknown error");
}

// A decimal integer with an optional minus sign; false if `s` is anything else.
// Values beyond +-10^15 come back as +-10^15 (absurd either way).
bool ParseInteger(std::string_view s, int64_t* value) {
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  constexpr int64_t kCap = 1'000'000'000'000'000;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    // Once v reaches the cap it stays there, so a digit string of any length cannot overflow:
    // below the cap, v * 10 + 9 stays under 10^16. The loop still runs to the end, so a stray
    // character after many digits is rejected. One step can pass the cap, hence the min below.
    v = v >= kCap ? kCap : v * 10 + (c - '0');
  }
  *value = negative ? -std::min(v, kCap) : std::min(v, kCap);
  return true;
}

// "N:D" with positive decimal N and D, or "0:0" (unknown): a zero on one
// side only is no rate and no aspect.
bool IsRatio(std::string_view s) {
  const size_t colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  int64_t n = 0, d = 0;
  // The order matters: ParseInteger fails on an empty part, so s[colon + 1] is read only when a
  // digit or a minus sign is there. The explicit tests for '-' reject "-0:0", which n >= 0 would
  // let through. "30000:1001" and "0:0" pass; "25:0" does not.
  return ParseInteger(s.substr(0, colon), &n) && ParseInteger(s.substr(colon + 1), &d) && n >= 0 &&
         d >= 0 && s[0] != '-' && s[colon + 1] != '-' && (n == 0) == (d == 0);
}

// Decodes a C tag; false if it is not one the reader accepts.
bool ParseColorTag(std::string_view tag, bool* chroma444, int* bitDepth) {
  std::string_view rest;
  if (tag.substr(0, 3) == "420") {
    *chroma444 = false;
    rest = tag.substr(3);
    // The siting suffixes differ only in where chroma samples lie, not in how many there are, so
    // they lead to the same layout. The suffix itself survives in colorTag.
    if (rest.empty() || rest == "jpeg" || rest == "mpeg2" || rest == "paldv") {
      *bitDepth = 8;
      return true;
    }
  } else if (tag.substr(0, 3) == "444") {
    *chroma444 = true;
    rest = tag.substr(3);
    if (rest.empty()) {
      *bitDepth = 8;
      return true;
    }
  } else {
    return false;
  }
  int64_t bits = 0;
  // What is left must be "p" and a depth from 9 to 16: "p10" gives 10, while "p8", "p" and "p-9"
  // are refused. The size test comes first because rest may be empty or a single character here.
  if (rest.size() < 2 || rest[0] != 'p' || rest[1] == '-' || !ParseInteger(rest.substr(1), &bits) ||
      bits < 9 || bits > 16)
    return false;
  *bitDepth = static_cast<int>(bits);
  return true;
}

bool ParseSize(char tag, std::string_view value, const char* name, int32_t* out,
               std::string* error) {
  int64_t v = 0;
  if (!ParseInteger(value, &v)) {
    *error = Tr("%1$s \"%2$s\" (tag %3$s) is not a number", Translate(name), Printable(value), tag);
    return false;
  }
  if (v <= 0) {
    *error = Tr("%1$s %2$s is not positive", Translate(name), Printable(value));
    return false;
  }
  // A number too long for int64_t arrives here as 10^15 and is reported as too large, with its own
  // digits in the message. Past this test the value fits int32_t.
  if (v > kMaxSide) {
    *error =
        Tr("%1$s %2$s is too large (at most %3$d)", Translate(name), Printable(value), kMaxSide);
    return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

int BytesPerSample(int bitDepth) { return bitDepth > 8 ? 2 : 1; }

// The stream's first bytes, "YUV4MPEG2 ": looked at before a whole line is
// read, so that a large file of something else is refused at once.
bool ReadMagic(std::FILE* in, std::string* error) {
  // Eleven bytes: the ten of the magic and the blank after it. ReadHeader passes the same count to
  // ReadLine, so that the header's length limit includes them.
  char head[kMagic.size() + 1];
  const size_t got = std::fread(head, 1, sizeof(head), in);
  if (got < sizeof(head)) {
    if (ferror(in)) {
      *error = ReadErrorMessage(in);
    } else if (got == 0) {
      *error = Tr("the input is empty, not a YUV4MPEG2 stream");
    } else {
      *error = TrN("not a YUV4MPEG2 stream: the input is only %1$d byte (\"%2$s\")",
                   "not a YUV4MPEG2 stream: the input is only %1$d bytes (\"%2$s\")", int64_t(got),
                   got, Printable(std::string_view(head, got)));
    }
    return false;
  }
  const std::string_view start(head, sizeof(head));
  if (start.substr(0, kMagic.size()) != kMagic) {
    *error = Tr("not a YUV4MPEG2 stream: it starts with \"%1$s\" instead of \"YUV4MPEG2\"",
                Printable(start));
    return false;
  }
  if (head[kMagic.size()] != ' ') {
    *error = head[kMagic.size()] == '\n'
                 ? Tr("the header has no tags (W and H are needed)")
                 : Tr("the header does not continue with a blank after \"YUV4MPEG2\"");
    return false;
  }
  return true;
}

bool ParseRatio(char tag, std::string_view value, const char* name, std::string* out,
                std::string* error) {
  if (!IsRatio(value)) {
    *error =
        Tr("%1$s \"%2$s\" (tag %3$s) is not of the form N:D (N and D positive, or 0:0 for "
           "unknown)",
           Translate(name), Printable(value), tag);
    return false;
  }
  *out = value;
  return true;
}

// One tag of the header into *f; tags the reader does not know say nothing
// about the samples' layout and are skipped.
bool ParseHeaderTag(char tag, std::string_view value, Y4mFormat* f, std::string* error) {
  switch (tag) {
    case 'W': return ParseSize('W', value, TrNoop("width"), &f->width, error);
    case 'H': return ParseSize('H', value, TrNoop("height"), &f->height, error);
    case 'F': return ParseRatio('F', value, TrNoop("frame rate"), &f->frameRate, error);
    case 'A': return ParseRatio('A', value, TrNoop("pixel aspect"), &f->aspect, error);
    case 'I':
      // The size test comes first, so value[0] is not read when the tag is a bare "I".
      if (value.size() != 1 || std::string_view("ptb?m").find(value[0]) == std::string_view::npos) {
        *error = Tr("interlacing \"I%1$s\" is not one of Ip, It, Ib, I?, Im", Printable(value));
        return false;
      }
      f->interlace = value[0];
      return true;
    case 'C':
      if (!ParseColorTag(value, &f->chroma444, &f->bitDepth)) {
        *error = Tr("colour format \"C%1$s\" is not supported; supported: %2$s", Printable(value),
                    SupportedColorTags());
        return false;
      }
      f->colorTag = value;
      return true;
    // X tags may repeat and are kept in the order they came, so that WriteHeader can write them
    // out again.
    case 'X': f->extras.emplace_back(value); return true;
    default: return true;
  }
}

// The header line after the magic: tags separated by blanks; W and H needed,
// and no tag that says what the frames are given twice (which would leave
// the frames' size or layout to the tags' order).
bool ParseHeaderTags(const std::string& line, Y4mFormat* f, std::string* error) {
  std::string seen;  // the tags of WHFIAC given so far
  size_t pos = 0;
  // pos moves to one past the blank, or to line.size() + 1 after the last token, which ends the
  // loop. An empty line or a run of blanks gives empty tokens, which are skipped before token[0]
  // is read.
  while (pos <= line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    const std::string_view token(line.data() + pos, end - pos);
    pos = end + 1;
    if (token.empty()) continue;
    // Only these six letters are tracked, so X and unknown tags may appear more than once. The
    // check runs before ParseHeaderTag, so a second value does not replace the first.
    if (std::string_view("WHFIAC").find(token[0]) != std::string_view::npos) {
      if (seen.find(token[0]) != std::string::npos) {
        *error = Tr("the header gives tag %1$s twice", std::string(1, token[0]));
        return false;
      }
      seen += token[0];
    }
    if (!ParseHeaderTag(token[0], token.substr(1), f, error)) return false;
  }
  const bool haveW = seen.find('W') != std::string::npos;
  const bool haveH = seen.find('H') != std::string::npos;
  if (!haveW || !haveH) {
    *error =
        !haveW ? Tr("the header has no width (tag W)") : Tr("the header has no height (tag H)");
    return false;
  }
  return true;
}

}  // namespace

void ResizePlanes(const Y4mFormat& f, Planes* p) {
  p->width = f.width;
  p->height = f.height;
  // Odd sizes round up, so the last column or row still has a chroma sample: a 5 x 3 frame in
  // 4:2:0 has 3 x 2 chroma. FrameBytes must round the same way, or UnpackRawFrame would read a
  // different number of bytes than the reader stored.
  p->chromaWidth = f.chroma444 ? f.width : (f.width + 1) / 2;
  p->chromaHeight = f.chroma444 ? f.height : (f.height + 1) / 2;
  p->bitDepth = f.bitDepth;
  const size_t luma = static_cast<size_t>(p->width) * p->height;
  const size_t chroma = static_cast<size_t>(p->chromaWidth) * p->chromaHeight;
  p->y.resize(luma);
  p->cb.resize(chroma);
  p->cr.resize(chroma);
}

int64_t FrameBytes(const Y4mFormat& f) {
  const int64_t cw = f.chroma444 ? f.width : (int64_t{f.width} + 1) / 2;
  const int64_t ch = f.chroma444 ? f.height : (int64_t{f.height} + 1) / 2;
  // The products are computed in 64 bits. For 5 x 3 in 4:2:0 this is 15 + 2 * 3 * 2 = 27 samples,
  // so 27 bytes at 8 bits and 54 at 10 bits.
  return (int64_t{f.width} * f.height + 2 * cw * ch) * BytesPerSample(f.bitDepth);
}

std::string SupportedColorTags() {
  return Tr(
      "C420jpeg, C420mpeg2, C420paldv, C420 or none (4:2:0, 8-bit), C420p9 .. C420p16, "
      "C444, C444p9 .. C444p16");
}

std::string ColorTagFor(const Y4mFormat& f) {
  bool chroma444 = false;
  int bits = 0;
  // The stored tag is parsed again because a caller may have changed chroma444 or bitDepth since
  // it was read. "420mpeg2" is kept for 8-bit 4:2:0, but with bitDepth 10 the result is "420p10".
  if (!f.colorTag.empty() && ParseColorTag(f.colorTag, &chroma444, &bits) &&
      chroma444 == f.chroma444 && bits == f.bitDepth)
    return f.colorTag;
  std::string tag = f.chroma444 ? "444" : "420";
  if (f.bitDepth > 8) return tag + "p" + std::to_string(f.bitDepth);
  return f.chroma444 ? tag : tag + "jpeg";
}

Y4mReader::Y4mReader(std::FILE* in, int64_t maxFramePixels)
    : in_(in), maxFramePixels_(maxFramePixels) {}

int64_t Y4mReader::FramesRead() const { return frames_; }

Y4mReader::Line Y4mReader::ReadLine(std::string* line, const char* what, size_t alreadyRead,
                                    std::string* error) {
  line->clear();
  for (;;) {
    const int c = std::getc(in_);  // short lines: locking per byte costs nothing here
    if (c == EOF) {
      if (ferror(in_)) {
        *error = ReadErrorMessage(in_);
        return Line::kError;
      }
      // The end of input before any byte of the line is kEnd, and the caller decides what that
      // means; ReadHeader treats it as an error.
      if (line->empty()) return Line::kEnd;
      *error = Tr("the stream ends inside %1$s (\"%2$s\")", Translate(what), Printable(*line));
      return Line::kError;
    }
    if (c == '\n') return Line::kOk;
    // The + 1 leaves room for the newline. With 11 bytes already read, the rest of the header can
    // hold 65524 bytes, which with its newline makes exactly kMaxLineBytes.
    if (alreadyRead + line->size() + 1 >= kMaxLineBytes) {
      *error = Tr("%1$s is longer than %2$d bytes (\"%3$s\")", Translate(what), kMaxLineBytes,
                  Printable(*line));
      return Line::kError;
    }
    line->push_back(static_cast<char>(c));
  }
}

// Reads byte by byte and keeps only the start of the line, so long parameters take no memory. kEnd
// is returned only when the input ends before any byte other than newlines; a blank line followed
// by more data is an error.
Y4mReader::Line Y4mReader::ReadFrameLine(const std::string& frameName, std::string* error) {
  auto readFailed = [&] {
    *error = ReadErrorMessage(in_);
    return Line::kError;
  };
  int c = getc(in_);
  if (c == EOF) return ferror(in_) ? readFailed() : Line::kEnd;
  if (c == '\n') {
    // Newlines after the last frame (some writers end with one) end the stream.
    while ((c = getc(in_)) == '\n') {
    }
    if (c == EOF) return ferror(in_) ? readFailed() : Line::kEnd;
    *error = Tr("%1$s does not start with FRAME (found an empty line)", frameName);
    return Line::kError;
  }
  // "FRAME", then the end of the line or a blank and parameters of any length.
  std::string line(1, static_cast<char>(c));
  constexpr std::string_view kMarker = "FRAME";
  // Stops after at most six characters, enough to tell "FRAME" from "FRAME " and from a longer
  // word such as "FRAMES". After the loop, c tells whether a newline, the end of input or the
  // sixth character stopped it.
  while (line.size() <= kMarker.size() && (c = getc(in_)) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  if (line == kMarker && c == '\n') return Line::kOk;
  if (line.size() == kMarker.size() + 1 && line.compare(0, 5, kMarker) == 0 && line[5] == ' ') {
    while ((c = getc(in_)) != EOF && c != '\n') {
    }
    if (c == '\n') return Line::kOk;
  } else if (c != EOF && c != '\n') {
    // Not a FRAME line: enough of it for the message.
    while (line.size() <= 40 && (c = getc(in_)) != EOF && c != '\n')
      line.push_back(static_cast<char>(c));
  }
  if (ferror(in_)) return readFailed();
  // True for a part of the marker such as "FRA", for "FRAME" itself, and for "FRAME" followed by a
  // blank. Only then does the end of input count as a cut-off frame; other text is reported as not
  // being a FRAME line.
  const bool startsAsFrame =
      kMarker.substr(0, line.size()) == std::string_view(line).substr(0, 5) &&
      (line.size() <= kMarker.size() || line[5] == ' ');
  if (c == EOF && startsAsFrame) {
    endedInsideFrame_ = true;
    *error = Tr("the stream ends inside %1$s's FRAME line (\"%2$s\")", frameName, Printable(line));
    return Line::kError;
  }
  *error = Tr("%1$s does not start with FRAME (found \"%2$s\")", frameName, Printable(line));
  return Line::kError;
}

bool Y4mReader::ReadHeader(Y4mFormat* format, std::string* error) {
  failed_ = true;  // until the header is complete
  std::string line;
  if (!ReadMagic(in_, error)) return false;
  switch (ReadLine(&line, TrNoop("the header"), kMagic.size() + 1, error)) {
    case Line::kEnd: *error = Tr("the stream ends inside the header"); return false;
    case Line::kError: return false;
    case Line::kOk: break;
  }
  Y4mFormat f;
  if (!ParseHeaderTags(line, &f, error)) return false;
  // Both sides may be within kMaxSide and still give too many pixels: 65536 x 65536 is 2^32, which
  // also needs the 64-bit product. The test comes before any frame buffer is allocated.
  if (int64_t{f.width} * f.height > maxFramePixels_) {
    *error = Tr("frame size %1$dx%2$d is too large (at most %3$d pixels)", f.width, f.height,
                maxFramePixels_);
    return false;
  }
  // The reader keeps its own copy, so changes the caller makes to *format do not alter how later
  // frames are read.
  format_ = f;
  *format = f;
  frameBytes_ = FrameBytes(f);
  headerRead_ = true;
  failed_ = false;
  return true;
}

Y4mReader::Result Y4mReader::ReadRawFrame(std::string* error) {
  if (!headerRead_ || failed_) {
    *error = headerRead_ ? Tr("the stream cannot be read past an error")
                         : Tr("the header has not been read");
    return Result::kError;
  }
  const std::string frameName = Tr("frame %1$d", frames_ + 1);  // from 1 in messages
  switch (ReadFrameLine(frameName, error)) {
    case Line::kEnd: return Result::kEnd;
    // failed_ makes the error permanent: the next call stops at the check above instead of taking
    // leftover sample bytes for a FRAME line. kEnd does not set it.
    case Line::kError: failed_ = true; return Result::kError;
    case Line::kOk: break;
  }
  if (!ReadSamples(frameName, error)) {
    failed_ = true;
    return Result::kError;
  }
  // Counted only once the samples are read and checked, so FramesRead() gives complete frames and
  // frames_ + 1 names the one in progress.
  ++frames_;
  return Result::kFrame;
}

bool Y4mReader::ReadSamples(const std::string& frameName, std::string* error) {
  try {
    // raw_ holds 16-bit units even for 8-bit streams, which keeps it aligned for CheckSampleRange.
    // The size is rounded up for odd byte counts: 27 bytes need 14 units. As the frame size is
    // fixed by the header, later frames reuse the buffer.
    if (raw_.size() * 2 < static_cast<size_t>(frameBytes_)) raw_.resize((frameBytes_ + 1) / 2);
  } catch (const std::bad_alloc&) {
    *error = Tr("out of memory for a frame of %1$d bytes", frameBytes_);
    return false;
  }
  const size_t got = std::fread(raw_.data(), 1, frameBytes_, in_);
  if (got < static_cast<size_t>(frameBytes_)) {
    // A short read is either a read error or the end of the stream; only the latter counts as
    // ending inside a frame.
    endedInsideFrame_ = !ferror(in_);
    *error = ferror(in_) ? frameName + ": " + ReadErrorMessage(in_)
                         : Tr("%1$s is truncated: the stream ends after %2$d of its %3$d bytes",
                              frameName, got, frameBytes_);
    return false;
  }
  if (!CheckSampleRange(error)) {
    *error = frameName + ": " + *error;
    return false;
  }
  return true;
}

bool Y4mReader::CheckSampleRange(std::string* error) const {
  const int bits = format_.bitDepth;
  // At 8 and 16 bits the stored type cannot hold a value above the maximum, so there is nothing to
  // check.
  if (bits == 8 || bits == 16) return true;
  const size_t luma = static_cast<size_t>(format_.width) * format_.height;
  // frameBytes_ / 2 is the number of samples, since depths above 8 take two bytes each. Taking the
  // luma away leaves both chroma planes, hence the second halving.
  const size_t chroma = static_cast<size_t>(frameBytes_ / 2 - luma) / 2;
  const uint16_t* p = raw_.data();
  const struct {
    const char* name;
    size_t count;
  } planes[3] = {{"Y", luma}, {"Cb", chroma}, {"Cr", chroma}};
  for (const auto& plane : planes) {
    uint16_t any = 0;
    // The OR of all samples has a bit at position `bits` or above exactly when some sample does,
    // so one test covers the plane without a branch per sample. At 10 bits, 1023 | 512 shifts to
    // 0, while a single 1024 leaves 1. The largest value is looked for only when a message needs
    // it.
    for (size_t i = 0; i < plane.count; ++i) any |= p[i];
    if (any >> bits) {
      uint16_t worst = 0;
      for (size_t i = 0; i < plane.count; ++i) worst = std::max(worst, p[i]);
      *error = Tr("a %1$s sample is %2$d, above the %3$d-bit maximum %4$d", plane.name, worst, bits,
                  (1 << bits) - 1);
      return false;
    }
    p += plane.count;
  }
  return true;
}

void UnpackRawFrame(const Y4mFormat& f, const uint8_t* raw, Planes* frame) {
  ResizePlanes(f, frame);
  // The order of this list is the order of the planes in the stream, and raw moves on by one plane
  // per pass. The sizes come from ResizePlanes, so raw must hold at least FrameBytes(f) bytes.
  for (std::vector<uint16_t>* plane : {&frame->y, &frame->cb, &frame->cr}) {
    if (f.bitDepth > 8) {
      std::memcpy(plane->data(), raw, plane->size() * 2);  // 16-bit little-endian, as here
      raw += plane->size() * 2;
    } else {
      for (uint16_t& s : *plane) s = *raw++;
    }
  }
}

Y4mReader::Result Y4mReader::ReadFrame(Planes* frame, std::string* error) {
  const Result r = ReadRawFrame(error);
  // On kEnd or kError, *frame is left as it was.
  if (r != Result::kFrame) return r;
  UnpackRawFrame(format_, Raw(), frame);
  return Result::kFrame;
}

Y4mWriter::Y4mWriter(std::FILE* out) : out_(out) {}

bool Y4mWriter::WriteHeader(const Y4mFormat& format) {
  // WriteFrame takes its sample size from here, not from the frame's own bitDepth.
  bitDepth_ = format.bitDepth;
  const std::string tag = ColorTagFor(format);
  std::string header =
      "YUV4MPEG2 W" + std::to_string(format.width) + " H" + std::to_string(format.height);
  if (!format.frameRate.empty()) header += " F" + format.frameRate;
  header += " I";
  header += format.interlace;
  if (!format.aspect.empty()) header += " A" + format.aspect;
  header += " C" + tag;
  for (const std::string& extra : format.extras) {
    if (extra.compare(0, 6, "YSCSS=") == 0) {
      // The hint names the layout the C tag gives ("420JPEG", "444P10").
      std::string layout = tag;
      for (char& c : layout) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      header += " XYSCSS=" + layout;
    } else {
      header += " X" + extra;
    }
  }
  header += '\n';
  return std::fwrite(header.data(), 1, header.size(), out_) == header.size();
}

bool Y4mWriter::WriteRawFrame(const void* data, size_t bytes) {
  static const char kFrame[] = "FRAME\n";
  // Six bytes leave out the terminating zero of kFrame. True means stdio took the bytes; some may
  // still be in its buffer, so a full disk can show only at a later flush.
  return std::fwrite(kFrame, 1, 6, out_) == 6 && std::fwrite(data, 1, bytes, out_) == bytes;
}

bool Y4mWriter::WriteFrame(const Planes& frame) {
  const int bytesPerSample = BytesPerSample(bitDepth_);
  const size_t samples = frame.y.size() + frame.cb.size() + frame.cr.size();
  raw_.resize(samples * bytesPerSample);
  uint8_t* p = raw_.data();
  for (const std::vector<uint16_t>* plane : {&frame.y, &frame.cb, &frame.cr}) {
    if (bytesPerSample == 2) {
      std::memcpy(p, plane->data(), plane->size() * 2);
      p += plane->size() * 2;
    } else {
      // The cast keeps the low byte, so 8-bit output relies on samples being at most 255; 256
      // would be written as 0.
      for (uint16_t s : *plane) *p++ = static_cast<uint8_t>(s);
    }
  }
  return WriteRawFrame(raw_.data(), raw_.size());
}

}  // namespace quorvel::cli
