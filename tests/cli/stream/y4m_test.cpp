/*
 * Feeds hand-built byte strings to the Y4M reader and checks the parsed header, the samples, the
 * frame count and the error text; the writer is checked by its exact header bytes and by reading
 * its frames back. The streams live in anonymous temporary files, which the test owns while reader
 * and writer use the raw FILE pointer. A reader takes the header first and then one frame per
 * call, until it reports the end or an error. Most refusals share one table, run as separate named
 * tests, while accepted oddities have a table of their own.
 */
#include "cli/stream/y4m.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/cli/stream/stream_file.h"

namespace quorvel::cli {
namespace {

using test::ContentsOf;
using test::StoredSamples;
using test::StreamOf;

// Reads a header and then frames until the end or an error; returns the
// first error, or "" when the stream reads cleanly to its end.
std::string FirstError(const std::string& bytes, int64_t* frames = nullptr,
                       int64_t maxPixels = kMaxFramePixels) {
  // The owning pointer is declared before the reader, so the file stays open for as long as the
  // reader exists.
  auto f = StreamOf(bytes);
  Y4mReader reader(f.get(), maxPixels);
  Y4mFormat format;
  std::string error;
  // A bad header returns before the frame count is stored, so the caller's variable keeps whatever
  // it held.
  if (!reader.ReadHeader(&format, &error)) return error;
  Planes planes;
  Y4mReader::Result r;
  // The body is empty because the call in the condition does the work, refilling the same planes
  // for each frame. The loop ends on the end of the stream or on an error, and the two are told
  // apart below.
  while ((r = reader.ReadFrame(&planes, &error)) == Y4mReader::Result::kFrame) {
  }
  // The count is stored after a failure too, which lets a test see how many complete frames came
  // before it.
  if (frames != nullptr) *frames = reader.FramesRead();
  return r == Y4mReader::Result::kEnd ? "" : error;
}

// A 4x2 4:2:0 8-bit frame: 8 luma bytes and 2 + 2 chroma bytes.
const std::string kHeader = "YUV4MPEG2 W4 H2 F25:1 Ip C420jpeg\n";
// The 12 sample bytes are the 8 + 2 + 2 of one frame, each 0x80, or 128. Leaving some out, as the
// truncation cases do, makes the reader report how many of the 12 it got.
const std::string kFrame = "FRAME\n" + std::string(12, '\x80');

// One refused stream. The name becomes part of the test's name, so it must be unique and made of
// letters and digits. The bytes are a std::string because some streams contain zero bytes.
struct BadCase {
  const char* name;
  std::string bytes;
  const char* message;  // expected as a whole or as a part of the error
};

class BadStream : public testing::TestWithParam<BadCase> {};

TEST_P(BadStream, IsRefusedWithAMessageNamingTheProblem) {
  const BadCase& c = GetParam();
  // The limit is 1048576 pixels rather than the default, so that a 2048x1024 frame, 2097152
  // pixels, is already too large and the message shows a known number.
  const std::string error = FirstError(c.bytes, nullptr, 1 << 20);
  // An empty error is how FirstError reports a clean read, so this catches a bad stream that was
  // accepted.
  EXPECT_NE(error, "");
  EXPECT_NE(error.find(c.message), std::string::npos) << "error: " << error;
}

// A 2x2 frame in 4:2:0 has 4 luma, 1 Cb and 1 Cr samples, so the cases add six values of two bytes
// each. The fifth is Cb and the sixth Cr, which decides the plane the message names.
const std::string kTen = "YUV4MPEG2 W2 H2 C420p10\nFRAME\n";

// Strings with zero bytes need an explicit length, such as 18 for the GIF one, or they would end
// at the first zero. Frames are numbered from 1, so damage after one good frame is reported as
// frame 2. A height of 65537 fails on the side limit although 4x65537 is only 262148 pixels, well
// within the area limit. The header text before the padding is 17 bytes, so 65536 - 17 letters
// plus the newline make 65537, one too many.
INSTANTIATE_TEST_SUITE_P(
    Y4mReader, BadStream,
    testing::Values(
        BadCase{"Empty", "", "the input is empty"},
        BadCase{"OtherFormat", std::string("GIF89a\x01\x02\x00\x00garbage\n", 18),
                "not a YUV4MPEG2 stream: it starts with \"GIF89a\\x01\\x02\\x00\\x00\""},
        BadCase{"TooShort", "YUV4MPEG", "the input is only 8 bytes"},
        BadCase{"NoTags", "YUV4MPEG2\nFRAME\n", "the header has no tags"},
        BadCase{"GluedTag", "YUV4MPEG2W4 H2\n", "does not continue with a blank"},
        BadCase{"NoWidth", "YUV4MPEG2 H2\n", "the header has no width (tag W)"},
        BadCase{"NoHeight", "YUV4MPEG2 W4 C420\n", "the header has no height (tag H)"},
        BadCase{"WidthTwice", "YUV4MPEG2 W64 H48 W32\n", "the header gives tag W twice"},
        BadCase{"ColourTwice", "YUV4MPEG2 W4 H2 C420 C444\n", "the header gives tag C twice"},
        BadCase{"ZeroWidth", "YUV4MPEG2 W0 H2\n", "width 0 is not positive"},
        BadCase{"NegativeHeight", "YUV4MPEG2 W4 H-2\n", "height -2 is not positive"},
        BadCase{"WidthNotANumber", "YUV4MPEG2 W4x H2\n", "width \"4x\" (tag W) is not a number"},
        BadCase{"EmptyWidth", "YUV4MPEG2 W H2\n", "width \"\" (tag W) is not a number"},
        BadCase{"HugeWidth", "YUV4MPEG2 W99999999999999999999999 H2\n",
                "width 99999999999999999999999 is too large"},
        BadCase{"SideAboveLimit", "YUV4MPEG2 W4 H65537\n",
                "height 65537 is too large (at most 65536)"},
        BadCase{"FrameAboveLimit", "YUV4MPEG2 W2048 H1024\n",
                "frame size 2048x1024 is too large (at most 1048576 pixels)"},
        BadCase{
            "Chroma422", "YUV4MPEG2 W4 H2 C422\n",
            "colour format \"C422\" is not supported; supported: C420jpeg, C420mpeg2, C420paldv, "
            "C420 or none (4:2:0, 8-bit), C420p9 .. C420p16, C444, C444p9 .. C444p16"},
        BadCase{"Mono", "YUV4MPEG2 W4 H2 Cmono\n", "\"Cmono\" is not supported"},
        BadCase{"Alpha", "YUV4MPEG2 W4 H2 C444alpha\n", "\"C444alpha\" is not supported"},
        BadCase{"DepthTooHigh", "YUV4MPEG2 W4 H2 C420p17\n", "\"C420p17\" is not supported"},
        BadCase{"DepthEight", "YUV4MPEG2 W4 H2 C420p8\n", "\"C420p8\" is not supported"},
        BadCase{"Interlace", "YUV4MPEG2 W4 H2 Ix\n", "interlacing \"Ix\" is not one of"},
        BadCase{"FrameRate", "YUV4MPEG2 W4 H2 F25\n",
                "frame rate \"25\" (tag F) is not of the form N:D"},
        BadCase{"Aspect", "YUV4MPEG2 W4 H2 A1:-1\n", "pixel aspect \"1:-1\" (tag A)"},
        BadCase{"FrameRateOverZero", "YUV4MPEG2 W4 H2 F1:0\n",
                "frame rate \"1:0\" (tag F) is not of the form N:D (N and D positive, or 0:0"},
        BadCase{"FrameRateZero", "YUV4MPEG2 W4 H2 F0:1\n", "frame rate \"0:1\" (tag F)"},
        BadCase{"AspectOverZero", "YUV4MPEG2 W4 H2 A1:0\n", "pixel aspect \"1:0\" (tag A)"},
        // The limit counts the whole line, signature and newline included.
        BadCase{"HeaderOneByteTooLong", "YUV4MPEG2 W4 H2 X" + std::string(65536 - 17, 'a') + "\n",
                "the header is longer than 65536 bytes"},
        BadCase{"EmptyLineBeforeAFrame", kHeader + kFrame + "\n" + kFrame,
                "frame 2 does not start with FRAME (found an empty line)"},
        BadCase{"EndInsideFrameParameters", kHeader + kFrame + "FRAME Ixyz",
                "the stream ends inside frame 2's FRAME line (\"FRAME \")"},
        BadCase{"HeaderWithoutNewline", "YUV4MPEG2 W4 H2", "the stream ends inside the header"},
        BadCase{"HeaderTooLong", "YUV4MPEG2 W4 H2 X" + std::string(70000, 'a') + "\n",
                "the header is longer than 65536 bytes"},
        BadCase{"BadMarker", kHeader + "FRAMX\n",
                "frame 1 does not start with FRAME (found \"FRAMX\")"},
        BadCase{"MarkerGluedToParameters", kHeader + kFrame + "FRAMEIp\n",
                "frame 2 does not start with FRAME (found \"FRAMEIp\")"},
        BadCase{"BinaryInsteadOfMarker", kHeader + std::string("\x00\x01\n", 3),
                "frame 1 does not start with FRAME (found \"\\x00\\x01\")"},
        BadCase{"EndInsideMarker", kHeader + kFrame + "FRA",
                "the stream ends inside frame 2's FRAME line"},
        BadCase{"TruncatedFirstFrame", kHeader + "FRAME\n" + std::string(5, 'x'),
                "frame 1 is truncated: the stream ends after 5 of its 12 bytes"},
        BadCase{"TruncatedThirdFrame", kHeader + kFrame + kFrame + "FRAME\n",
                "frame 3 is truncated: the stream ends after 0 of its 12 bytes"},
        BadCase{"LumaAboveDepth", kTen + StoredSamples({0, 1024, 0, 0, 0, 0}, 10),
                "frame 1: a Y sample is 1024, above the 10-bit maximum 1023"},
        BadCase{"CrAboveDepth", kTen + StoredSamples({0, 0, 0, 0, 5, 0xffff}, 10),
                "frame 1: a Cr sample is 65535, above the 10-bit maximum 1023"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// One header carries every kind of tag. Rate and aspect are kept as text, X tags lose their
// leading X and keep their order, the doubled blank adds no empty entry, and the unknown Z tag is
// skipped without an error.
TEST(Y4mReader, ReadsEveryHeaderTag) {
  auto f = StreamOf(
      "YUV4MPEG2 W7 H5 F30000:1001 It A10:11 C420p12 XYSCSS=420P12  XCOLORRANGE=FULL Zunknown\n");
  Y4mReader reader(f.get());
  Y4mFormat fmt;
  std::string error;
  ASSERT_TRUE(reader.ReadHeader(&fmt, &error)) << error;
  EXPECT_EQ(fmt.width, 7);
  EXPECT_EQ(fmt.height, 5);
  EXPECT_EQ(fmt.frameRate, "30000:1001");
  EXPECT_EQ(fmt.interlace, 't');
  EXPECT_EQ(fmt.aspect, "10:11");
  EXPECT_EQ(fmt.colorTag, "420p12");
  EXPECT_FALSE(fmt.chroma444);
  EXPECT_EQ(fmt.bitDepth, 12);
  EXPECT_EQ(fmt.extras, (std::vector<std::string>{"YSCSS=420P12", "COLORRANGE=FULL"}));
}

// A header without a C tag means 4:2:0 at 8 bits, the same as plain C420. A pN suffix sets the
// depth, and the accepted range is probed at both ends, 9 and 16.
TEST(Y4mReader, ColourTags) {
  struct Case {
    const char* header;
    bool chroma444;
    int bits;
  };
  // The streams stop after the header line, which is enough because ReadHeader needs no frame to
  // follow.
  for (const Case& c :
       {Case{"YUV4MPEG2 W2 H2\n", false, 8}, Case{"YUV4MPEG2 W2 H2 C420\n", false, 8},
        Case{"YUV4MPEG2 W2 H2 C420mpeg2\n", false, 8},
        Case{"YUV4MPEG2 W2 H2 C420paldv\n", false, 8}, Case{"YUV4MPEG2 W2 H2 C420p9\n", false, 9},
        Case{"YUV4MPEG2 W2 H2 C420p16\n", false, 16}, Case{"YUV4MPEG2 W2 H2 C444\n", true, 8},
        Case{"YUV4MPEG2 W2 H2 C444p10\n", true, 10}}) {
    auto f = StreamOf(c.header);
    Y4mReader reader(f.get());
    Y4mFormat fmt;
    std::string error;
    ASSERT_TRUE(reader.ReadHeader(&fmt, &error)) << c.header << error;
    EXPECT_EQ(fmt.chroma444, c.chroma444) << c.header;
    EXPECT_EQ(fmt.bitDepth, c.bits) << c.header;
  }
}

TEST(Y4mReader, ReadsOddSized8BitFramesAndIgnoresFrameParameters) {
  // 3x3: 9 luma samples, chroma 2x2.
  std::string bytes = "YUV4MPEG2 W3 H3 C420mpeg2\n";
  // Odd sides round up for chroma, (3 + 1) / 2 = 2, so a frame takes 9 + 4 + 4 = 17 bytes. The
  // closing 255 would come out as a different value if bytes were read as signed.
  bytes += "FRAME Ixyz Xfoo\n" +
           StoredSamples({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 255}, 8);
  // A second frame right behind the first shows that exactly 17 bytes were consumed; one more or
  // less would spoil the next FRAME line.
  bytes += "FRAME\n" + std::string(17, '\0');
  auto f = StreamOf(bytes);
  Y4mReader reader(f.get());
  Y4mFormat fmt;
  std::string error;
  ASSERT_TRUE(reader.ReadHeader(&fmt, &error));
  Planes p;
  ASSERT_EQ(reader.ReadFrame(&p, &error), Y4mReader::Result::kFrame) << error;
  EXPECT_EQ(p.chromaWidth, 2);
  EXPECT_EQ(p.chromaHeight, 2);
  EXPECT_EQ(p.y, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(p.cb, (std::vector<uint16_t>{10, 11, 12, 13}));
  EXPECT_EQ(p.cr, (std::vector<uint16_t>{14, 15, 16, 255}));
  ASSERT_EQ(reader.ReadFrame(&p, &error), Y4mReader::Result::kFrame) << error;
  // The end is a result of its own and does not raise the frame count.
  EXPECT_EQ(reader.ReadFrame(&p, &error), Y4mReader::Result::kEnd);
  EXPECT_EQ(reader.FramesRead(), 2);
}

TEST(Y4mReader, ReadsLittleEndianSamplesAboveEightBits) {
  // The values are chosen so that swapped bytes show: 0x100 is stored as 00 01 and would read as
  // 1, and 512 would read as 2. 1023 is the largest 10-bit value and must still pass.
  auto f = StreamOf("YUV4MPEG2 W2 H2 C420p10\nFRAME\n" +
                    StoredSamples({0, 1023, 0x100, 0x2ff, 512, 3}, 10));
  Y4mReader reader(f.get());
  Y4mFormat fmt;
  std::string error;
  ASSERT_TRUE(reader.ReadHeader(&fmt, &error));
  Planes p;
  ASSERT_EQ(reader.ReadFrame(&p, &error), Y4mReader::Result::kFrame) << error;
  EXPECT_EQ(p.y, (std::vector<uint16_t>{0, 1023, 0x100, 0x2ff}));
  EXPECT_EQ(p.cb, (std::vector<uint16_t>{512}));
  EXPECT_EQ(p.cr, (std::vector<uint16_t>{3}));
  EXPECT_EQ(p.bitDepth, 10);
}

TEST(Y4mReader, CompleteFramesBeforeAnErrorAreRead) {
  // Starting at -1 separates a count that was never stored from a real zero.
  int64_t frames = -1;
  // The third frame has 11 of its 12 bytes, the nearest miss, and must not be counted.
  EXPECT_NE(FirstError(kHeader + kFrame + kFrame + "FRAME\n" + std::string(11, 'x'), &frames), "");
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(FirstError(kHeader + kFrame + kFrame, &frames), "");
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(FirstError(kHeader, &frames), "");
  EXPECT_EQ(frames, 0);
}

// What a careful reader lets through: parameters of any length on a FRAME
// line, newlines after the last frame, a header exactly at the limit, and
// 0:0 for an unknown rate or aspect.
TEST(Y4mReader, AcceptsWhatCarriesNoHarm) {
  // The 200000 parameter bytes exceed the 65536-byte header limit, so that limit does not apply to
  // FRAME lines. The header at the limit has 17 bytes of text, 65536 - 18 letters and a newline,
  // exactly 65536. Newlines pass only when nothing follows them; before another frame they are an
  // error, as the table of bad streams shows.
  const struct {
    const char* name;
    std::string bytes;
    int64_t frames;
  } cases[] = {
      {"long FRAME parameters",
       kHeader + "FRAME X" + std::string(200000, 'p') + "\n" + std::string(12, '\x80') + kFrame, 2},
      {"a newline after the last frame", kHeader + kFrame + "\n", 1},
      {"newlines after the last frame", kHeader + kFrame + kFrame + "\n\n\n", 2},
      {"a newline and no frame", kHeader + "\n", 0},
      {"header at the limit", "YUV4MPEG2 W4 H2 X" + std::string(65536 - 18, 'a') + "\n" + kFrame,
       1},
      {"unknown rate and aspect", "YUV4MPEG2 W4 H2 F0:0 A0:0\n" + kFrame, 1},
  };
  for (const auto& c : cases) {
    int64_t frames = -1;
    EXPECT_EQ(FirstError(c.bytes, &frames), "") << c.name;
    // The count shows that the stream was really read through: a reader that stopped early without
    // an error would pass the check above.
    EXPECT_EQ(frames, c.frames) << c.name;
  }
}

// With no frames behind the header, an empty error means only that the size was accepted.
// 8192x8192 is 67108864 pixels and passes, while one more row makes 67117056 and fails. 65536x1
// shows that the longest side is itself allowed.
TEST(Y4mReader, DefaultLimitAcceptsLargeFramesAndRefusesLarger) {
  EXPECT_EQ(FirstError("YUV4MPEG2 W8192 H8192\n"), "");
  EXPECT_EQ(FirstError("YUV4MPEG2 W65536 H1\n"), "");
  EXPECT_NE(FirstError("YUV4MPEG2 W8192 H8193\n").find("too large"), std::string::npos);
}

TEST(Y4mWriter, WritesTheOutputHeaderFromTheInputFormat) {
  Y4mFormat in;
  in.width = 720;
  in.height = 480;
  in.frameRate = "30000:1001";
  in.aspect = "10:11";
  in.interlace = 'b';
  in.colorTag = "420mpeg2";
  in.extras = {"YSCSS=420MPEG2", "COLORRANGE=LIMITED"};
  // The copy keeps the input's tag and extras, as a caller does that changes only the sampling.
  // The writer must then also correct the YSCSS extra, from 420MPEG2 to 444, or the header would
  // contradict itself; the other extra passes through unchanged.
  Y4mFormat out = in;
  out.chroma444 = true;  // the tag no longer fits: the writer picks its own
  auto f = test::FilePtr(std::tmpfile());
  Y4mWriter writer(f.get());
  ASSERT_TRUE(writer.WriteHeader(out));
  EXPECT_EQ(ContentsOf(f.get()),
            "YUV4MPEG2 W720 H480 F30000:1001 Ib A10:11 C444 XYSCSS=444 XCOLORRANGE=LIMITED\n");

  // The stale 420mpeg2 tag is still set, yet the depth has to appear in both the C tag and YSCSS.
  // Empty rate and aspect strings drop the F and A tags altogether.
  out.bitDepth = 10;
  out.frameRate.clear();
  out.aspect.clear();
  out.extras = {"YSCSS=420P10"};
  f.reset(std::tmpfile());
  // The reset closed the file that the first writer was given, so the new file needs a writer of
  // its own.
  Y4mWriter writer10(f.get());
  ASSERT_TRUE(writer10.WriteHeader(out));
  EXPECT_EQ(ContentsOf(f.get()), "YUV4MPEG2 W720 H480 Ib C444p10 XYSCSS=444P10\n");
}

TEST(Y4mWriter, FramesReadBackAsWritten) {
  // These depths cover one byte per sample, two bytes partly used, and two bytes in full.
  for (int bits : {8, 10, 16}) {
    Y4mFormat fmt;
    fmt.width = 3;
    fmt.height = 3;
    fmt.bitDepth = bits;
    Planes in;
    // Sizes the planes from the format, 9 luma samples here, so the loop below can fill them by
    // index.
    ResizePlanes(fmt, &in);
    // The shift is done in int, so at 16 bits 65536 - 1 = 65535 still fits before the cast.
    const uint16_t max = static_cast<uint16_t>((1 << bits) - 1);
    // Luma counts down from the maximum, 255 to 247 at 8 bits, so each position holds its own
    // value and a misplaced sample shows.
    for (size_t i = 0; i < in.y.size(); ++i) in.y[i] = static_cast<uint16_t>(max - i);
    // Four values match the 2x2 chroma of a 3x3 frame. Cb and Cr differ, so swapped planes would
    // be noticed.
    in.cb = {0, max, 1, 2};
    in.cr = {max, 0, 7, 5};
    auto f = test::FilePtr(std::tmpfile());
    Y4mWriter writer(f.get());
    ASSERT_TRUE(writer.WriteHeader(fmt));
    ASSERT_TRUE(writer.WriteFrame(in));
    // Besides returning to the header, the rewind is needed between writing and reading: C
    // requires a flush or a repositioning before a stream changes direction.
    std::rewind(f.get());
    Y4mReader reader(f.get());
    Y4mFormat back;
    std::string error;
    ASSERT_TRUE(reader.ReadHeader(&back, &error)) << error;
    // The new reader knows the depth only from the header, so this checks the tag that the writer
    // chose.
    EXPECT_EQ(back.bitDepth, bits);
    Planes out;
    ASSERT_EQ(reader.ReadFrame(&out, &error), Y4mReader::Result::kFrame) << error;
    EXPECT_EQ(out.y, in.y);
    EXPECT_EQ(out.cb, in.cb);
    EXPECT_EQ(out.cr, in.cr);
  }
}

}  // namespace
}  // namespace quorvel::cli
