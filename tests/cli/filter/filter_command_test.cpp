/*
 * Runs the filter command in-process on small YUV4MPEG2 clips written to a scratch directory, then
 * compares the exit status, standard error and output file with what is expected. The expected
 * chroma is worked out apart from the command: a 4:2:0 plane is spread to full size by the layout
 * rule, turned into host values, put through the model filter and turned back into samples. Random
 * clips come from fixed seeds, so a failure repeats. Later tests feed in refused, truncated and
 * unwritable streams, and the last calls the option parser directly, with no files or plug-in.
 */
#include "cli/filter/filter_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/stream/y4m.h"
#include "tests/cli/stream/stream_file.h"
#include "tests/support/chroma_model.h"
#include "tests/support/scratch_dir.h"

#ifndef QUORVEL_PLUGIN_PATH
#error "QUORVEL_PLUGIN_PATH names the built plug-in"
#endif

namespace quorvel::cli {
namespace {

using test::ScratchDir;

using test::StoredSamples;

// Replaces whatever the file held. The stream is a temporary, destroyed at the end of the
// statement, so the bytes are flushed and the file closed before the command opens it.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives the whole file as one string, and an empty string for a file that cannot be opened.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The status is RunFilter's own return value, compared below with kExitOk and kExitFailed.
struct RunResult {
  int status;
  std::string err;
};

// Runs the command with the test's plug-in; captures standard error.
RunResult Quorvel(std::vector<std::string> args) {
  // These come before the test's own arguments, so a test can pass a second --plugin, which then
  // has to win over this one.
  args.insert(args.begin(), {"quorvel", "--plugin", QUORVEL_PLUGIN_PATH, "-q"});
  // The pointers lead into the strings of args, so args must not grow or change once this loop has
  // run. The closing null is not counted in the argument count.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The capture has to start before the run and be fetched after it; gtest allows one capture of
  // standard error at a time, so no return may come between the two.
  testing::internal::CaptureStderr();
  const int status = RunFilter(int(args.size()), argv.data());
  return {status, testing::internal::GetCapturedStderr()};
}

// A random 4:2:0 clip.
struct Clip {
  Y4mFormat format;
  std::vector<Planes> frames;
  std::string Bytes() const {
    // The X field is there to show that a tag the filter has no use for is carried through to the
    // output.
    std::string s = "YUV4MPEG2 W" + std::to_string(format.width) + " H" +
                    std::to_string(format.height) + " F25:1 I" + format.interlace + " C" +
                    ColorTagFor(format) + " XFOO=bar\n";
    for (const Planes& p : frames)
      s += "FRAME\n" + StoredSamples(p.y, format.bitDepth) + StoredSamples(p.cb, format.bitDepth) +
           StoredSamples(p.cr, format.bitDepth);
    return s;
  }
};

// One sample in five is an extreme, 0 or the largest value (255 at 8 bits, 1023 at 10), so that
// clamping and overflow are exercised; the rest are uniform over the range. The interlace letter
// goes into the format alone and does not alter the samples.
Clip RandomClip(int32_t w, int32_t h, int bits, char interlace, int frames, unsigned seed) {
  Clip c;
  c.format.width = w;
  c.format.height = h;
  c.format.bitDepth = bits;
  c.format.interlace = interlace;
  std::mt19937 rng(seed);
  for (int i = 0; i < frames; ++i) {
    Planes p;
    ResizePlanes(c.format, &p);
    for (auto* plane : {&p.y, &p.cb, &p.cr})
      for (uint16_t& s : *plane)
        s = uint16_t(rng() % 5 == 0 ? (rng() % 2) * ((1u << bits) - 1) : rng() % (1u << bits));
    c.frames.push_back(p);
  }
  return c;
}

// The output stream read back.
struct Output {
  Y4mFormat format;
  std::vector<Planes> frames;
  std::string error;
};

// Frames read before a failure are kept beside its error, so a caller must check both: a short
// frame list alone does not tell a clean end from a broken stream.
Output ReadOutput(const std::string& bytes) {
  Output out;
  auto f = test::StreamOf(bytes);
  Y4mReader reader(f.get());
  // A bad header gives an output with an error and no frames.
  if (!reader.ReadHeader(&out.format, &out.error)) return out;
  Planes p;
  while (reader.ReadFrame(&p, &out.error) == Y4mReader::Result::kFrame) out.frames.push_back(p);
  return out;
}

// Stream chroma line of frame row y, straight from the layout rule: progressive
// rows 2l and 2l + 1 take line l; interlaced field f's rows 2k and 2k + 1
// (frame rows 4k + f and 4k + 2 + f) take line 2k + f, or the field's last.
int32_t Line(int32_t y, int32_t chromaHeight, bool interlaced) {
  if (!interlaced) return y / 2;
  const int32_t f = y % 2;
  int32_t line = (y - f) / 4 * 2 + f;
  while (line >= chromaHeight) line -= 2;
  return line < 0 ? 0 : line;
}

// The host mapping as docs/command-line.md states it: below 16 bits a sample s is
// (s - 2^(b-1)) * 2^(15-b), and a value comes back rounded to the nearest
// sample, halves up, and clamped; 16-bit samples are s - 32768.
int32_t ToHost(int32_t s, int bits) {
  // At 8 bits, sample 16 is -112 centred and -14336 as a host value; at 10 bits, 1023 becomes 511
  // * 32 = 16352. 16 bits must stay apart, since the shift 15 - b would be negative.
  const int32_t centred = s - (1 << (bits - 1));
  return bits == 16 ? centred : centred * (1 << (15 - bits));
}
int32_t FromHost(int32_t v, int bits) {
  // Floor of the value plus a half sends halves upwards on both sides of zero, which a plain cast
  // would not: at 8 bits, 64 becomes 1 (sample 129) and -64 becomes 0 (sample 128).
  const double units = bits == 16 ? v : std::floor(v / double(1 << (15 - bits)) + 0.5);
  // The clamp matters near the top: at 8 bits, 16320 rounds to 128 units, which would be sample
  // 256, and is held at 255.
  return std::clamp(int32_t(units) + (1 << (bits - 1)), 0, (1 << bits) - 1);
}

// What a host's buffer holds for plane `chroma` of `in`, before filtering,
// in host values.
test::Plane SpreadPlane(const Planes& in, const std::vector<uint16_t>& chroma, bool interlaced) {
  test::Plane p;
  // The plane has the luma's size, because the host sees 4:4:4. Columns 2k and 2k + 1 both take
  // chroma column k, with no interpolation.
  p.w = in.width;
  p.h = in.height;
  p.v.resize(size_t(p.w) * p.h);
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x)
      p(x, y) =
          ToHost(chroma[size_t(Line(y, in.chromaHeight, interlaced)) * in.chromaWidth + x / 2],
                 in.bitDepth);
  return p;
}

// `interlaced` says how the chroma is spread, and controls.progressive which rule the filter
// follows; they are separate because --rule can set them against each other. An ASSERT that fails
// here leaves this helper only, and the calling test goes on.
void ExpectFiltered(const Clip& clip, const Output& out, const host::Controls& controls,
                    bool interlaced) {
  ASSERT_EQ(out.error, "");
  // Checked before the loop, which indexes both lists by the same number.
  ASSERT_EQ(out.frames.size(), clip.frames.size());
  EXPECT_TRUE(out.format.chroma444);
  EXPECT_EQ(out.format.bitDepth, clip.format.bitDepth);
  const int bits = clip.format.bitDepth;
  for (size_t i = 0; i < clip.frames.size(); ++i) {
    const Planes& in = clip.frames[i];
    const Planes& got = out.frames[i];
    // Luma must come back bit for bit, whatever the controls.
    ASSERT_EQ(got.y, in.y) << "luma of frame " << i;
    const test::Plane cb = test::ModelFilter(SpreadPlane(in, in.cb, interlaced), controls);
    const test::Plane cr = test::ModelFilter(SpreadPlane(in, in.cr, interlaced), controls);
    for (int32_t y = 0; y < in.height; ++y)
      for (int32_t x = 0; x < in.width; ++x) {
        // Output chroma is indexed by the luma width, being full size; the comparison is exact,
        // with no tolerance for rounding.
        const size_t o = size_t(y) * in.width + x;
        ASSERT_EQ(got.cb[o], FromHost(cb(x, y), bits))
            << "Cb at " << x << "," << y << " of frame " << i;
        ASSERT_EQ(got.cr[o], FromHost(cr(x, y), bits))
            << "Cr at " << x << "," << y << " of frame " << i;
      }
  }
}

// With vertical 0 and no -H the filter changes nothing, so any difference lies in the spreading or
// in the conversion to host values and back.
TEST(FilterCommand, PassThroughGivesTheSpreadChromaExactly) {
  struct Case {
    int32_t w, h;
    int bits;
    char interlace;
  };
  // Odd widths and heights test the last chroma column and line, and 9x6 bottom field first has 3
  // chroma lines, so its last row falls back within its field. An unknown scan, '?', is spread as
  // progressive.
  for (const Case& c : {Case{16, 8, 8, 'p'}, Case{7, 5, 8, '?'}, Case{16, 12, 8, 't'},
                        Case{9, 6, 10, 'b'}, Case{6, 8, 10, 'p'}, Case{5, 3, 16, 't'}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.bits) +
                 "-bit I" + c.interlace);
    ScratchDir dir;
    const Clip clip = RandomClip(c.w, c.h, c.bits, c.interlace, 3, unsigned(c.w * 31 + c.h));
    WriteFile(dir.File("in.y4m"), clip.Bytes());
    const RunResult run = Quorvel({"-v", "0", dir.File("in.y4m"), dir.File("out.y4m")});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const Output out = ReadOutput(ReadFile(dir.File("out.y4m")));
    ExpectFiltered(clip, out, host::Controls{}, c.interlace == 't' || c.interlace == 'b');
    EXPECT_EQ(out.format.interlace, c.interlace);
    EXPECT_EQ(out.format.frameRate, "25:1");
    EXPECT_EQ(out.format.extras, std::vector<std::string>{"FOO=bar"});
    // The two entries are the input and the output.
    EXPECT_EQ(dir.Entries().size(), 2u) << "a temporary file was left behind";
  }
}

// Sixteen runs: four vertical settings, with and without -H, on a progressive 10-bit clip and an
// interlaced 8-bit one. No scan option is given, so both the spread and the rule must follow the
// stream's own tag.
TEST(FilterCommand, FiltersThroughThePlugInAsTheControlsSay) {
  const Clip prog = RandomClip(16, 12, 10, 'p', 2, 1);
  const Clip inter = RandomClip(16, 16, 8, 't', 2, 2);
  for (int vertical = 0; vertical <= 3; ++vertical) {
    for (bool horizontal : {false, true}) {
      for (const Clip* clip : {&prog, &inter}) {
        const bool interlaced = clip->format.interlace == 't';
        SCOPED_TRACE("vertical " + std::to_string(vertical) + (horizontal ? " horizontal" : "") +
                     (interlaced ? " interlaced" : " progressive"));
        ScratchDir dir;
        WriteFile(dir.File("in.y4m"), clip->Bytes());
        std::vector<std::string> args = {"-v", std::to_string(vertical)};
        if (horizontal) args.push_back("-H");
        args.push_back(dir.File("in.y4m"));
        args.push_back(dir.File("out.y4m"));
        const RunResult run = Quorvel(args);
        ASSERT_EQ(run.status, kExitOk) << run.err;
        host::Controls controls;
        controls.vertical = vertical;
        controls.horizontal = horizontal;
        controls.progressive = !interlaced;
        ExpectFiltered(*clip, ReadOutput(ReadFile(dir.File("out.y4m"))), controls, interlaced);
      }
    }
  }
}

TEST(FilterCommand, ScanOptionsOverrideTheStream) {
  // A progressive stream filtered with --interlaced follows the interlaced
  // rules; a mixed stream needs one of the options.
  const Clip clip = RandomClip(8, 8, 8, 'p', 1, 3);
  ScratchDir dir;
  WriteFile(dir.File("in.y4m"), clip.Bytes());
  ASSERT_EQ(Quorvel({"-v", "2", "--interlaced", dir.File("in.y4m"), dir.File("out.y4m")}).status,
            kExitOk);
  // The progressive control keeps its default here, and is set only for the later --progressive
  // run.
  host::Controls controls;
  controls.vertical = 2;
  ExpectFiltered(clip, ReadOutput(ReadFile(dir.File("out.y4m"))), controls, true);

  // The samples are the same; only the tag differs, so the refusal can come from nothing else.
  Clip mixed = clip;
  mixed.format.interlace = 'm';
  WriteFile(dir.File("mixed.y4m"), mixed.Bytes());
  const RunResult refused = Quorvel({"-v", "1", dir.File("mixed.y4m"), dir.File("m.y4m")});
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_NE(refused.err.find(
                "mixed progressive and interlaced (Im); choose --progressive or --interlaced"),
            std::string::npos)
      << refused.err;
  ASSERT_EQ(Quorvel({"-v", "1", "--progressive", dir.File("mixed.y4m"), dir.File("m.y4m")}).status,
            kExitOk);
  controls.vertical = 1;
  controls.progressive = 1;
  ExpectFiltered(mixed, ReadOutput(ReadFile(dir.File("m.y4m"))), controls, false);
}

TEST(FilterCommand, RuleIsChosenApartFromTheSpread) {
  // --rule sets the check box alone: the stream stays spread as its scan says.
  const Clip clip = RandomClip(12, 16, 10, 't', 2, 8);
  ScratchDir dir;
  WriteFile(dir.File("in.y4m"), clip.Bytes());
  for (const char* scan : {"--interlaced", "--progressive"}) {
    for (const char* rule : {"progressive", "interlaced"}) {
      SCOPED_TRACE(std::string(scan) + " --rule " + rule);
      const RunResult run =
          Quorvel({"-v", "3", "-H", scan, "--rule", rule, dir.File("in.y4m"), dir.File("o.y4m")});
      ASSERT_EQ(run.status, kExitOk) << run.err;
      // Spread and rule are expected from different options, and in two of the four combinations
      // they disagree.
      host::Controls controls;
      controls.vertical = 3;
      controls.horizontal = 1;
      controls.progressive = rule[0] == 'p';
      // Comparing with a std::string compares the text; two character pointers would compare
      // addresses.
      ExpectFiltered(clip, ReadOutput(ReadFile(dir.File("o.y4m"))), controls,
                     scan == std::string("--interlaced"));
    }
  }
}

TEST(FilterCommand, TruncatedStreamKeepsItsCompleteFramesAndFails) {
  const Clip clip = RandomClip(8, 4, 8, 'p', 3, 4);
  std::string bytes = clip.Bytes();
  // An 8x4 frame is 32 luma and 2 * 8 chroma bytes, 48 in all, so dropping one byte leaves the
  // third frame with 47.
  bytes.resize(bytes.size() - 1);
  ScratchDir dir;
  WriteFile(dir.File("in.y4m"), bytes);
  const RunResult run = Quorvel({dir.File("in.y4m"), dir.File("out.y4m")});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_NE(
      run.err.find("frame 3 is truncated: the stream ends after 47 of its 48 bytes (the 2 complete "
                   "frames before it were written to " +
                   dir.File("out.y4m") + ")"),
      std::string::npos)
      << run.err;
  const Output out = ReadOutput(ReadFile(dir.File("out.y4m")));
  // The output must end on a frame boundary: two whole frames and no piece of the third.
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.frames.size(), 2u);
}

TEST(FilterCommand, RefusedInputLeavesTheOutputAlone) {
  struct Case {
    const char* name;
    std::string input;
    const char* message;
  };
  // The 4:4:4 stream holds a complete frame, 3 * 16 = 48 bytes, so its format is the only ground
  // for refusal. The huge one is refused from its header, with no samples behind it.
  const Case cases[] = {
      {"444", "YUV4MPEG2 W4 H4 C444\nFRAME\n" + std::string(48, '\x10'),
       "the stream is 4:4:4 (C444); the filter takes 4:2:0: C420jpeg, C420mpeg2, C420paldv, C420 "
       "or none "
       "(8-bit), C420p9 .. C420p16"},
      // Not YUV4MPEG2: read through ffmpeg, which finds a picture it cannot take.
      {"NotY4m", "P6\n4 4\n255\n", "the video is not YCbCr 4:2:0 (rgb24)"},
      {"Huge", "YUV4MPEG2 W60000 H60000\nFRAME\n", "frame size 60000x60000 is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir.File("in.y4m"), c.input);
    // An existing output shows whether a refused run has opened or replaced it; its text must
    // survive.
    WriteFile(dir.File("out.y4m"), "keep me");
    const RunResult run = Quorvel({dir.File("in.y4m"), dir.File("out.y4m")});
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir.File("out.y4m")), "keep me");
    EXPECT_EQ(dir.Entries().size(), 2u) << "a temporary file was left behind";
  }
}

TEST(FilterCommand, WriteErrorEndsTheRunWithAMessage) {
  // The 4:4:4 output is 40 * 12288 = 491520 bytes of samples, well beyond a usual stdio buffer.
  // Linux's /dev/full fails each write with "No space left on device".
  const Clip clip = RandomClip(64, 64, 8, 'p', 40, 6);
  ScratchDir dir;
  WriteFile(dir.File("in.y4m"), clip.Bytes());
  const RunResult run = Quorvel({dir.File("in.y4m"), "/dev/full"});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_NE(run.err.find("cannot write the output: No space left on device"), std::string::npos)
      << run.err;
}

TEST(FilterCommand, MissingInputsAndPlugInsAreNamed) {
  ScratchDir dir;
  RunResult run = Quorvel({dir.File("missing.y4m"), dir.File("out.y4m")});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_NE(run.err.find("cannot open " + dir.File("missing.y4m") + ": No such file or directory"),
            std::string::npos)
      << run.err;
  WriteFile(dir.File("in.y4m"), RandomClip(4, 4, 8, 'p', 1, 7).Bytes());
  run = Quorvel({"--plugin", dir.File("nothing.so"), dir.File("in.y4m"), dir.File("out.y4m")});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_NE(run.err.find("cannot load the plug-in: " + dir.File("nothing.so")), std::string::npos)
      << run.err;
  // Checked after both runs: neither may leave an output or a temporary file.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.y4m"});
}

// A vertical of -1 stands for auto and a scan of 0 for no scan option. In rows with an error the
// last three values are fillers and are not compared.
TEST(FilterOptions, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // "" when the line is good
    int32_t vertical;
    bool horizontal;
    char scan;
  };
  // Among the less obvious rows, "-1" after -v is taken as its value and refused, although auto is
  // stored as -1; after "--", "-v" is a file name; and --plugin swallows "a", leaving one operand
  // of the two needed.
  const Case cases[] = {
      // No setting given: -v auto; -H or --rule alone name one (vertical 0).
      {{"in", "out"}, "", -1, false, 0},
      {{"-v", "auto", "in", "out"}, "", -1, false, 0},
      {{"-H", "in", "out"}, "", 0, true, 0},
      {{"--rule", "interlaced", "in", "out"}, "", 0, false, 0},
      {{"-v", "auto", "-H", "a", "b"},
       "-v auto chooses -H and --rule itself; give -v 0..3 to set them",
       0,
       false,
       0},
      {{"-v", "3", "-H", "-", "-"}, "", 3, true, 0},
      {{"-v2", "--horizontal", "--interlaced", "a", "b"}, "", 2, true, 'i'},
      {{"--vertical=1", "--progressive", "a", "b"}, "", 1, false, 'p'},
      {{"--vertical", "0", "--", "-v", "b"}, "", 0, false, 0},
      {{"-v", "4", "a", "b"}, "--vertical takes 0, 1, 2, 3 or auto, not \"4\"", 0, false, 0},
      {{"-v", "-1", "a", "b"}, "--vertical takes 0, 1, 2, 3 or auto, not \"-1\"", 0, false, 0},
      {{"a", "b", "-v"}, "--vertical needs a value 0..3", 0, false, 0},
      {{"--progressive", "--interlaced", "a", "b"},
       "--progressive and --interlaced exclude each other",
       0,
       false,
       0},
      {{"--frobnicate", "a", "b"}, "unknown option --frobnicate", 0, false, 0},
      {{"--rule", "both", "a", "b"},
       "--rule takes progressive or interlaced, not \"both\"",
       0,
       false,
       0},
      {{"a", "b", "--rule"}, "--rule takes progressive or interlaced", 0, false, 0},
      {{"a"}, "needs an INPUT and an OUTPUT (- for standard input/output)", 0, false, 0},
      {{"a", "b", "c"}, "too many arguments: \"c\"", 0, false, 0},
      {{"--plugin", "a", "b"},
       "needs an INPUT and an OUTPUT (- for standard input/output)",
       0,
       false,
       0},
  };
  for (const Case& c : cases) {
    // A copy, because argv needs writable characters and the table is const.
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "quorvel");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    FilterOptions o;
    bool help = false;
    std::string error;
    const bool ok = ParseFilterOptions(int(argv.size()), argv.data(), &o, &help, &error);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(ok, std::string(c.error).empty());
    if (!ok) {
      EXPECT_EQ(error, c.error);
      // The options of a refused line are not looked at.
      continue;
    }
    EXPECT_EQ(o.vertical, c.vertical);
    EXPECT_EQ(o.horizontal, c.horizontal);
    EXPECT_EQ(o.scan, c.scan);
  }
}

}  // namespace
}  // namespace quorvel::cli
