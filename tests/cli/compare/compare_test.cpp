#include "cli/compare/compare_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/clip/synthetic_clip.h"
#include "cli/common/exit_codes.h"
#include "cli/estimate/scan_reading.h"
#include "cli/scoring/setting_scores.h"
#include "cli/scoring/subsample.h"
#include "cli/stream/y4m.h"
#include "host/plugin_host.h"
#include "tests/cli/graphics/png_file.h"
#include "tests/support/built_plugin.h"
#include "tests/support/scratch_dir.h"

#ifndef QUORVEL_PROGRAM_PATH
#error "QUORVEL_PROGRAM_PATH names the built quorvel program"
#endif

extern char** environ;

namespace quorvel::cli {
namespace {

using test::ScratchDir;

const host::PluginHost& Plugin() { return test::BuiltPlugin(); }

// Every setting's score on the whole built-in clip, computed once per scan.
const std::vector<SettingScore>& BuiltInScores(bool interlaced) {
  static std::map<bool, std::vector<SettingScore>> cache;
  auto it = cache.find(interlaced);
  if (it != cache.end()) return it->second;
  SettingComparison comparison(Plugin(), interlaced);
  Planes frame;
  for (int64_t n = 0; n < kClipFrames; ++n) {
    RenderSyntheticFrame(n, interlaced, &frame);
    comparison.AddFrame(frame);
  }
  return cache[interlaced] = comparison.Scores(8);
}

// Chroma PSNR of one setting; vertical 0 has no rule.
double Psnr(const std::vector<SettingScore>& scores, int32_t vertical, bool horizontal,
            bool progressive) {
  for (const SettingScore& s : scores)
    if (s.setting.vertical == vertical && s.setting.horizontal == horizontal &&
        (vertical == 0 || s.setting.progressive == progressive))
      return s.chromaPsnr;
  ADD_FAILURE() << "no setting " << vertical << horizontal << progressive;
  return 0;
}

std::string Name(int32_t v, bool h, bool p) { return SettingName(Setting{v, h, p}); }

// The built-in clip is subsampled as the methods' descriptions assume, so the
// methods built for that siting must win. Not asserted, because the geometry
// does not promise it: interlaced vertical 2 takes the odd field's chroma as
// sitting on the first line of each pair and progressive vertical 1 and 2 take
// it as sitting on the even rows, three quarters and half a line away from
// where this material has it; to first order that is no better than repeating.
TEST(BuiltInClip, InterlacedMaterialFavoursTheInterlacedRule) {
  const auto& s = BuiltInScores(true);
  for (bool h : {false, true}) {
    for (int32_t v : {1, 3})
      EXPECT_GT(Psnr(s, v, h, false), Psnr(s, 0, h, false))
          << Name(v, h, false) << " vs repetition";
    for (int32_t v : {1, 2, 3})
      EXPECT_GT(Psnr(s, v, h, false), Psnr(s, v, h, true))
          << Name(v, h, false) << " vs progressive";
  }
  EXPECT_EQ(s.front().setting.vertical == 0 || s.front().setting.progressive, false)
      << "best: " << SettingName(s.front().setting);
}

TEST(BuiltInClip, ProgressiveMaterialFavoursTheProgressiveRule) {
  const auto& s = BuiltInScores(false);
  for (bool h : {false, true}) {
    EXPECT_GT(Psnr(s, 3, h, true), Psnr(s, 0, h, true)) << Name(3, h, true) << " vs repetition";
    for (int32_t v : {1, 2, 3})
      EXPECT_GT(Psnr(s, v, h, true), Psnr(s, v, h, false)) << Name(v, h, true) << " vs interlaced";
  }
  EXPECT_EQ(SettingName(s.front().setting), Name(3, true, true));
}

// Chroma co-sited with the even columns: interpolating the odd ones beats
// repeating them, whatever the vertical step.
TEST(BuiltInClip, HorizontalPassHelpsOnBoth) {
  for (bool interlaced : {false, true}) {
    const auto& s = BuiltInScores(interlaced);
    for (int32_t v = 0; v <= 3; ++v)
      for (bool p : {false, true})
        EXPECT_GT(Psnr(s, v, true, p), Psnr(s, v, false, p))
            << Name(v, true, p) << ", interlaced clip " << interlaced;
  }
}

TEST(BuiltInClip, InterlacedFieldsComeFromDifferentMoments) {
  Planes progressive, interlaced;
  RenderSyntheticFrame(4, false, &progressive);
  RenderSyntheticFrame(4, true, &interlaced);
  int64_t evenDiffer = 0, oddDiffer = 0;
  for (int32_t y = 0; y < kClipHeight; ++y)
    for (int32_t x = 0; x < kClipWidth; ++x) {
      const size_t i = size_t(y) * kClipWidth + x;
      const bool differ =
          progressive.cb[i] != interlaced.cb[i] || progressive.y[i] != interlaced.y[i];
      (y % 2 == 0 ? evenDiffer : oddDiffer) += differ;
    }
  EXPECT_EQ(evenDiffer, 0);  // the even field is the frame's moment
  EXPECT_GT(oddDiffer,
            int64_t(kClipWidth) * kClipHeight / 2 / 3);  // the odd one half a frame later
}

// A random 4:4:4 clip of `bits` bits.
std::vector<Planes> RandomClip(int32_t w, int32_t h, int bits, int frames, unsigned seed) {
  Y4mFormat f;
  f.width = w;
  f.height = h;
  f.bitDepth = bits;
  f.chroma444 = true;
  std::mt19937 rng(seed);
  std::vector<Planes> clip(frames);
  for (Planes& p : clip) {
    ResizePlanes(f, &p);
    // Smooth-ish chroma with noise, so the settings differ.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const size_t i = size_t(y) * w + x;
        const uint32_t max = (1u << bits) - 1;
        p.y[i] = uint16_t(rng() % (max + 1));
        p.cb[i] = uint16_t(std::min<uint32_t>(max, (x * 37 + y * 11) % (max / 2) + rng() % 16));
        p.cr[i] = uint16_t(std::min<uint32_t>(max, (y * 53 + 7 * x) % (max / 3) + rng() % 16));
      }
  }
  return clip;
}

// Plain repetition's PSNR, straight from the layout of a host buffer rather
// than through it: row y takes chroma line y / 2 (progressive) or its own
// field's line, 2 * (y / 4) + y % 2 (interlaced); column x takes chroma
// column x / 2. Pooled over all frames; heights a multiple of 4.
void IndependentRepetitionPsnr(const std::vector<Planes>& clip, bool interlaced, double* cb,
                               double* cr) {
  double cbSum = 0, crSum = 0, samples = 0;
  int bits = 8;
  for (const Planes& source : clip) {
    bits = source.bitDepth;
    Planes p;
    SubsampleTo420(source, interlaced, &p);
    for (int32_t y = 0; y < source.height; ++y) {
      const int32_t line = interlaced ? 2 * (y / 4) + y % 2 : y / 2;
      for (int32_t x = 0; x < source.width; ++x) {
        const size_t at = size_t(y) * source.width + x, c = size_t(line) * p.chromaWidth + x / 2;
        cbSum += std::pow(double(source.cb[at]) - p.cb[c], 2);
        crSum += std::pow(double(source.cr[at]) - p.cr[c], 2);
        samples += 1;
      }
    }
  }
  const double peak = double((1 << bits) - 1);
  *cb = 10 * std::log10(peak * peak / (cbSum / samples));
  *cr = 10 * std::log10(peak * peak / (crSum / samples));
}

const SettingScore& Repetition(const std::vector<SettingScore>& scores) {
  for (const SettingScore& s : scores)
    if (s.setting.IsRepetition()) return s;
  std::abort();
}

TEST(Repetition, AgreesWithAnIndependentComputation) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
    const std::vector<Planes> clip = RandomClip(37, 20, 10, 3, 7);
    SettingComparison comparison(Plugin(), interlaced);
    for (const Planes& p : clip) comparison.AddFrame(p);
    double cb = 0, cr = 0;
    IndependentRepetitionPsnr(clip, interlaced, &cb, &cr);
    const std::vector<SettingScore> scores = comparison.Scores(10);
    const SettingScore& r = Repetition(scores);
    EXPECT_NEAR(r.cbPsnr, cb, 1e-9);
    EXPECT_NEAR(r.crPsnr, cr, 1e-9);
    EXPECT_EQ(r.gain, 0);
  }
}

void WriteClip(const std::string& path, const std::vector<Planes>& clip, char interlace,
               bool chroma444) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  Y4mFormat format;
  format.width = clip[0].width;
  format.height = clip[0].height;
  format.bitDepth = clip[0].bitDepth;
  format.chroma444 = chroma444;
  format.frameRate = "25:1";
  format.interlace = interlace;
  Y4mWriter writer(f);
  EXPECT_TRUE(writer.WriteHeader(format));
  for (const Planes& p : clip) {
    if (chroma444) {
      EXPECT_TRUE(writer.WriteFrame(p));
    } else {
      Planes small;
      SubsampleTo420(p, false, &small);
      EXPECT_TRUE(writer.WriteFrame(small));
    }
  }
  std::fclose(f);
}

struct Stream {
  Y4mFormat format;
  std::vector<Planes> frames;
};

Stream ReadClip(const std::string& path) {
  Stream s;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return s;
  Y4mReader reader(f);
  std::string error;
  if (reader.ReadHeader(&s.format, &error)) {
    Planes p;
    while (reader.ReadFrame(&p, &error) == Y4mReader::Result::kFrame) s.frames.push_back(p);
  }
  EXPECT_EQ(error, "");
  std::fclose(f);
  return s;
}

struct RunResult {
  int status;
  std::string out, err;
};

RunResult Compare(std::vector<std::string> args) {
  args.insert(args.begin(), {"compare", "--plugin", QUORVEL_PLUGIN_PATH, "-q"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = RunCompare(int(args.size()), argv.data());
  std::string out = testing::internal::GetCapturedStdout();
  return {status, out, testing::internal::GetCapturedStderr()};
}

// The number after `"key": ` in the JSON object that starts at `from`.
double JsonField(const std::string& json, size_t from, const std::string& key) {
  const size_t at = json.find("\"" + key + "\": ", from);
  if (at == std::string::npos) return NAN;
  const std::string rest = json.substr(at + key.size() + 4);
  return rest.compare(0, 4, "null") == 0 ? INFINITY : std::stod(rest);
}

TEST(CompareCommand, JsonRepetitionAgreesWithAnIndependentComputation) {
  ScratchDir dir;
  const std::vector<Planes> clip = RandomClip(30, 16, 12, 2, 11);
  WriteClip(dir.File("clip.y4m"), clip, 't', true);
  const RunResult r = Compare({"--json", dir.File("clip.y4m")});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("\"scan\": \"interlaced\""), std::string::npos) << r.out;
  const size_t entry = r.out.find("{\"vertical\": 0, \"horizontal\": false");
  ASSERT_NE(entry, std::string::npos) << r.out;
  double cb = 0, cr = 0;
  IndependentRepetitionPsnr(clip, true, &cb, &cr);
  EXPECT_NEAR(JsonField(r.out, entry, "cbPsnr"), cb, 1e-4);
  EXPECT_NEAR(JsonField(r.out, entry, "crPsnr"), cr, 1e-4);
  EXPECT_EQ(JsonField(r.out, entry, "gain"), 0);
}

TEST(CompareCommand, IdenticalPlanesAreExact) {
  // Flat chroma survives every setting unchanged: infinite PSNR everywhere.
  // (At or above the middle value: below it, in the host's signed values, the
  // filter's rounding of averages toward zero moves equal pairs up by one.)
  ScratchDir dir;
  std::vector<Planes> clip = RandomClip(8, 8, 8, 2, 3);
  for (Planes& p : clip) {
    std::fill(p.cb.begin(), p.cb.end(), 128);
    std::fill(p.cr.begin(), p.cr.end(), 200);
  }
  WriteClip(dir.File("flat.y4m"), clip, 'p', true);
  const RunResult table = Compare({dir.File("flat.y4m")});
  ASSERT_EQ(table.status, kExitOk) << table.err;
  EXPECT_NE(table.out.find("exact dB  exact dB   +0.00 dB"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find("inf"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("Recommended: plain repetition"), std::string::npos) << table.out;
  const RunResult json = Compare({"--json", dir.File("flat.y4m")});
  ASSERT_EQ(json.status, kExitOk) << json.err;
  EXPECT_NE(
      json.out.find("\"cbPsnr\": null, \"crPsnr\": null, \"chromaPsnr\": null, \"gain\": 0.0000"),
      std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.find("inf"), std::string::npos) << json.out;
}

TEST(CompareCommand, TableIsBestFirstWithEverySetting) {
  ScratchDir dir;
  WriteClip(dir.File("clip.y4m"), RandomClip(24, 16, 8, 1, 5), 'p', true);
  const RunResult r = Compare({dir.File("clip.y4m")});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // The rows: "  <setting>   <Cb> dB  <Cr> dB   <gain> dB".
  std::vector<std::string> names;
  std::vector<double> gains;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  vertical ", 0) != 0) continue;
    names.push_back(line.substr(2, line.find("  ", 2) - 2));
    const size_t end = line.rfind(" dB");
    gains.push_back(std::stod(line.substr(line.rfind(' ', end - 1) + 1)));
  }
  std::vector<std::string> expected;
  for (const Setting& s : AllSettings(false))
    expected.push_back(SettingName(s) + (s.IsRepetition() ? " (plain repetition)" : ""));
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected) << r.out;
  EXPECT_TRUE(std::is_sorted(gains.rbegin(), gains.rend())) << r.out;
  EXPECT_NE(r.out.find("\nRecommended: "), std::string::npos) << r.out;
}

TEST(CompareCommand, BadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--frame", "-1"}, "--frame takes a frame number from 0"},
      {{"--frame=x"}, "--frame takes a frame number from 0"},
      {{"--png"}, "--png needs a value"},
      {{"--png="}, "--png needs a value"},
      {{"a.y4m", "b.y4m"}, "one source at most"},
      {{"--write-clip", "x.y4m", "a.y4m"}, "takes no source"},
      {{"--progressive", "--interlaced"}, "exclude each other"},
      {{"--bogus"}, "unknown option \"--bogus\""},
  };
  for (const Case& c : cases) {
    const RunResult r = Compare(c.args);
    EXPECT_EQ(r.status, kExitUsage) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(CompareCommand, RefusesWhatItCannotCompare) {
  ScratchDir dir;
  WriteClip(dir.File("small.y4m"), RandomClip(8, 8, 8, 1, 1), 'p', false);
  WriteClip(dir.File("one.y4m"), RandomClip(8, 8, 8, 1, 1), 'p', true);
  WriteClip(dir.File("two.y4m"), RandomClip(8, 8, 8, 2, 1), 'p', false);
  WriteClip(dir.File("wide.y4m"), RandomClip(16, 8, 8, 2, 1), 'p', true);
  WriteClip(dir.File("deep.y4m"), RandomClip(8, 8, 10, 2, 1), 'p', true);
  // Two frames and the start of a third: its length is not known before the run.
  WriteClip(dir.File("cut.y4m"), RandomClip(8, 8, 8, 3, 1), 'p', false);
  struct stat cut;
  ASSERT_EQ(stat(dir.File("cut.y4m").c_str(), &cut), 0);
  ASSERT_EQ(truncate(dir.File("cut.y4m").c_str(), cut.st_size - 10), 0);
  struct Case {
    std::vector<std::string> args;
    const char* message;
    int status = kExitFailed;
  };
  const Case cases[] = {
      {{"--original", dir.File("small.y4m"), dir.File("small.y4m")}, "the original must be 4:4:4"},
      // A shorter original: refused before the run (the plug-in is not yet
      // loaded) where both lengths are known, else when the run reaches its end.
      {{"--plugin", dir.File("none.so"), "--original", dir.File("one.y4m"), dir.File("two.y4m")},
       "one.y4m: the original ends before the stream (frame 2 of the original is missing)"},
      {{"--original", dir.File("one.y4m"), dir.File("cut.y4m")},
       "one.y4m: the original ends before the stream (frame 2 of the original is missing)"},
      // The original must match the stream before anything is scored.
      {{"--original", dir.File("wide.y4m"), dir.File("small.y4m")},
       "the original is 16x8 8-bit, small.y4m 8x8 8-bit; they must match"},
      {{"--original", dir.File("deep.y4m"), dir.File("small.y4m")},
       "the original is 8x8 10-bit, small.y4m 8x8 8-bit; they must match"},
      {{"--original", "-", "-"},
       "the source and --original cannot both be read from standard input",
       kExitUsage},
      {{"--original", dir.File("one.y4m"), "--png", dir.File("one.y4m"), dir.File("small.y4m")},
       "is the same file as",
       kExitUsage},
      {{dir.File("missing.y4m")}, "cannot open"},
      // Where the length is known, a frame beyond it is refused before the
      // run, on either path.
      {{"--png", dir.File("p.png"), "--frame", "1", dir.File("small.y4m")},
       "--frame 1 is beyond the last frame of small.y4m, which has at most 1 frame, numbered from "
       "0",
       kExitUsage},
      {{"--png", dir.File("p.png"), "--frame", "1", dir.File("one.y4m")},
       "--frame 1 is beyond the last frame of one.y4m, which has at most 1 frame, numbered from 0",
       kExitUsage},
      {{"--png", dir.File("p.png"), "--frame", "12"},
       "--frame 12 is beyond the last frame of the built-in clip, which has 12 frames, numbered "
       "from 0",
       kExitUsage},
      {{"--png", dir.File("no/such/dir.png"), dir.File("one.y4m")}, "no/such/dir.png"},
  };
  for (const Case& c : cases) {
    const RunResult r = Compare(c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.message;  // refused before any table
  }
  EXPECT_NE(access(dir.File("p.png").c_str(), F_OK), 0);
}

TEST(CompareCommand, WritesTheBuiltInClip) {
  ScratchDir dir;
  for (bool interlaced : {false, true}) {
    std::vector<std::string> args = {"--write-clip", dir.File("clip.y4m")};
    if (!interlaced) args.push_back("--progressive");
    const RunResult r = Compare(args);
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.out, "");
    const Stream s = ReadClip(dir.File("clip.y4m"));
    EXPECT_TRUE(s.format.chroma444);
    EXPECT_EQ(s.format.interlace, interlaced ? 't' : 'p');
    ASSERT_EQ(int64_t(s.frames.size()), kClipFrames);
    Planes expected;
    RenderSyntheticFrame(kClipFrames - 1, interlaced, &expected);
    EXPECT_EQ(s.frames.back().cb, expected.cb);
    EXPECT_EQ(s.frames.back().y, expected.y);
  }
}

TEST(CompareCommand, WritesThe420ItScored) {
  ScratchDir dir;
  const std::vector<Planes> clip = RandomClip(14, 12, 10, 2, 9);
  WriteClip(dir.File("clip.y4m"), clip, 'p', true);
  const RunResult r =
      Compare({"--interlaced", "--write-420", dir.File("420.y4m"), dir.File("clip.y4m")});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const Stream s = ReadClip(dir.File("420.y4m"));
  EXPECT_FALSE(s.format.chroma444);
  EXPECT_EQ(s.format.bitDepth, 10);
  EXPECT_EQ(s.format.interlace, 't');  // as it was scored, not as the source said
  ASSERT_EQ(s.frames.size(), clip.size());
  for (size_t i = 0; i < clip.size(); ++i) {
    Planes expected;
    SubsampleTo420(clip[i], true, &expected);
    EXPECT_EQ(s.frames[i].cb, expected.cb);
    EXPECT_EQ(s.frames[i].cr, expected.cr);
    EXPECT_EQ(s.frames[i].y, clip[i].y);
  }
}

// Runs the built `quorvel` with `args`, its output streams to /dev/null;
// returns the exit status (-1 when it could not run).
int RunQuorvel(std::vector<std::string> args) {
  args.insert(args.begin(), {QUORVEL_PROGRAM_PATH, "-q"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// One row of `compare --json`: the figures exactly as printed, and the options.
struct JsonRow {
  std::string cb, cr, chroma;
  std::vector<std::string> options;
};

std::string JsonText(const std::string& row, const std::string& key) {
  const size_t at = row.find("\"" + key + "\": ");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 4;
  return row.substr(from, row.find_first_of(",}]", from) - from);
}

std::vector<JsonRow> JsonRows(const std::string& json) {
  std::vector<JsonRow> rows;
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("{\"vertical\": ") == std::string::npos) continue;
    JsonRow r{JsonText(line, "cbPsnr"), JsonText(line, "crPsnr"), JsonText(line, "chromaPsnr"), {}};
    const size_t open = line.find("\"options\": [") + 12, close = line.find(']', open);
    std::istringstream items(line.substr(open, close - open));
    for (std::string item; std::getline(items, item, ',');) {
      const size_t a = item.find('"'), b = item.rfind('"');
      r.options.push_back(item.substr(a + 1, b - a - 1));
    }
    rows.push_back(r);
  }
  return rows;
}

std::string Fixed(double v, int decimals) {
  if (!std::isfinite(v)) return decimals == 4 ? "null" : "exact";
  char text[32];
  std::snprintf(text, sizeof(text), "%.*f", decimals, v);
  return text;
}

// PSNR of a 4:4:4 stream's chroma against the source, as docs/command-line.md defines it.
void StreamPsnr(const std::vector<Planes>& source, const Stream& out, double* cb, double* cr,
                double* chroma) {
  double cbSum = 0, crSum = 0, samples = 0;
  for (size_t f = 0; f < source.size(); ++f) {
    cbSum += double(SquaredError(source[f].cb, out.frames[f].cb));
    crSum += double(SquaredError(source[f].cr, out.frames[f].cr));
    samples += double(source[f].cb.size());
  }
  const int bits = source[0].bitDepth;
  *cb = PsnrFromMse(cbSum / samples, bits);
  *cr = PsnrFromMse(crSum / samples, bits);
  *chroma = PsnrFromMse((cbSum / samples + crSum / samples) / 2, bits);
}

// Every row names the quorvel command that gives its figures: run on the
// 4:2:0 stream compare wrote, each row's options give back its Cb, Cr and
// chroma PSNR to the printed precision, in the JSON and in the table.
TEST(CompareCommand, EveryRowsOptionsReproduceItsFigures) {
  for (bool interlaced : {false, true}) {
    for (int bits : {8, 10}) {
      SCOPED_TRACE((interlaced ? "interlaced " : "progressive ") + std::to_string(bits));
      ScratchDir dir;
      const std::vector<Planes> clip = RandomClip(30, 22, bits, 2, 20 + bits);
      WriteClip(dir.File("src.y4m"), clip, interlaced ? 't' : 'p', true);
      const RunResult json =
          Compare({"--json", "--write-420", dir.File("420.y4m"), dir.File("src.y4m")});
      ASSERT_EQ(json.status, kExitOk) << json.err;
      const RunResult table = Compare({dir.File("src.y4m")});
      ASSERT_EQ(table.status, kExitOk) << table.err;
      const std::vector<JsonRow> rows = JsonRows(json.out);
      ASSERT_EQ(rows.size(), 14u) << json.out;
      for (const JsonRow& row : rows) {
        std::string typed;
        for (const std::string& o : row.options) typed += (typed.empty() ? "" : " ") + o;
        SCOPED_TRACE("quorvel " + typed);
        std::vector<std::string> args = row.options;
        args.push_back(dir.File("420.y4m"));
        args.push_back(dir.File("out.y4m"));
        ASSERT_EQ(RunQuorvel(args), 0);
        double cb = 0, cr = 0, chroma = 0;
        StreamPsnr(clip, ReadClip(dir.File("out.y4m")), &cb, &cr, &chroma);
        EXPECT_EQ(Fixed(cb, 4), row.cb);
        EXPECT_EQ(Fixed(cr, 4), row.cr);
        EXPECT_EQ(Fixed(chroma, 4), row.chroma);
        // The table row with these options shows the same Cb and Cr.
        const size_t at = table.out.find("dB   " + typed + "\n");
        ASSERT_NE(at, std::string::npos) << table.out;
        const size_t start = table.out.rfind('\n', at) + 1;
        const std::string line = table.out.substr(start, at - start);
        const size_t cbAt = line.find(" " + Fixed(cb, 2) + " dB ");
        ASSERT_NE(cbAt, std::string::npos) << line;
        EXPECT_EQ(line.find(" " + Fixed(cr, 2) + " dB ", cbAt + 1), cbAt + 10) << line;
      }
    }
  }
}

TEST(CompareCommand, PictureOpensWithTheExpectedSize) {
  ScratchDir dir;
  const RunResult r = Compare({"--png", dir.File("c.png"), "--frame", "3"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const test::DecodedPng image = test::ReadPng(dir.File("c.png"));
  ASSERT_TRUE(image.error.empty()) << image.error;
  // Three panels of a 96 x 72 crop at 4x, 16-pixel margins and gaps.
  EXPECT_EQ(image.width, 2 * 16 + 3 * 384 + 2 * 16);
  EXPECT_GT(image.height, 2 * 288);
  EXPECT_EQ(image.channels, 3);
}

}  // namespace
}  // namespace quorvel::cli

namespace quorvel::cli {
namespace {

// The built-in clip's frames as a scan makes them: 'p', 't', 'b' (the
// top-first clip one row down, 356 rows), 's' (still: the top-first clip's
// first frame over and over) or 'S' (the same of the progressive clip).
std::vector<Planes> BuiltInFrames(char scan, int64_t count) {
  std::vector<Planes> frames;
  for (int64_t n = 0; n < count; ++n) {
    Planes p;
    const bool still = scan == 's' || scan == 'S';
    RenderSyntheticFrame(still ? 0 : n, scan != 'p' && scan != 'S', &p);
    if (scan == 'b') {
      const int32_t h = 356;
      const size_t row = size_t(p.width), keep = row * h;
      for (std::vector<uint16_t>* plane : {&p.y, &p.cb, &p.cr})
        *plane = std::vector<uint16_t>(plane->begin() + row, plane->begin() + row + keep);
      p.height = p.chromaHeight = h;
    }
    frames.push_back(p);
  }
  return frames;
}

TEST(ScanReading, ReadsTheBuiltInClipFromItsPictures) {
  struct Case {
    char scan;
    ScanVerdict::Scan expected;
    char order;
  } const cases[] = {{'p', ScanVerdict::Scan::kProgressive, 0},
                     {'t', ScanVerdict::Scan::kInterlaced, 't'},
                     {'b', ScanVerdict::Scan::kInterlaced, 'b'},
                     {'s', ScanVerdict::Scan::kStill, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.scan));
    const std::vector<Planes> frames = BuiltInFrames(c.scan, 6);
    ScanReader reader;
    for (size_t n = 1; n < frames.size(); ++n) reader.Add(ReadFrame(frames[n], frames[n - 1]));
    const ScanVerdict v = reader.Verdict();
    EXPECT_EQ(v.scan, c.expected) << DescribeVerdict(v);
    EXPECT_EQ(v.order, c.order) << DescribeVerdict(v);
  }
}

// A 4:2:0 stream without its I tag, from a 4:4:4 file: made by compare's
// own subsampler (as --write-420 does) or by ffmpeg.
void Make420(const std::string& src444, char scan, bool byFfmpeg, bool keepTag,
             const std::string& out) {
  const std::string made = out + ".made";
  if (byFfmpeg) {
    const std::string vf = scan == 'p' ? "format=yuv420p" : "scale=interl=1,format=yuv420p";
    const std::string command =
        "ffmpeg -v error -y -i '" + src444 + "' -vf " + vf + " -f yuv4mpegpipe '" + made + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  } else {
    const Stream s = ReadClip(src444);
    std::FILE* f = std::fopen(made.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    Y4mFormat format = s.format;
    format.chroma444 = false;
    format.colorTag = "420mpeg2";
    Y4mWriter writer(f);
    EXPECT_TRUE(writer.WriteHeader(format));
    for (const Planes& p : s.frames) {
      Planes small;
      SubsampleTo420(p, scan != 'p', &small);
      EXPECT_TRUE(writer.WriteFrame(small));
    }
    std::fclose(f);
  }
  const std::string strip = keepTag
                                ? "cp '" + made + "' '" + out + "'"
                                : "{ head -n 1 '" + made + "' | sed 's/ I[ptbm?]//'; tail -n +2 '" +
                                      made + "'; } > '" + out + "'";
  ASSERT_EQ(std::system(("bash -c \"" + strip + "\"").c_str()), 0) << strip;
}

// The recommended row's true chroma PSNR and the best row's, from the JSON
// of a run with the original. (PSNR, not gain: a still clip's rows hold both
// spreads, whose gains are over two different plain repetitions.)
void TrueFigures(const std::string& json, double* recommended, double* best) {
  *best = -INFINITY;
  *recommended = NAN;
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"trueChromaPsnr\": ") == std::string::npos) continue;
    const double psnr = std::stod(JsonText(line, "trueChromaPsnr"));
    if (std::isnan(*recommended)) *recommended = psnr;
    *best = std::max(*best, psnr);
  }
}

// compare reads the scan of 4:2:0 streams from their pictures (the I tag
// removed), and a still or interlaced clip's subsampling from its chroma, and recommends,
// from the stream alone, a setting whose true chroma PSNR is within 0.1 dB
// of the best; its options, run on the stream, give the true figure it shows.
TEST(BlindCompare, AdvisesFromThe420Alone) {
  struct Case {
    char scan;    // as BuiltInFrames makes the source
    char madeAs;  // how its 4:2:0 is made: 'p' whole, 'i' by fields
    bool keepTag;
    const char* reading;
    const char* order;
    const char* subsampling;  // the JSON's detection.subsampling, as far as it goes
  } const cases[] = {
      {'p', 'p', false, "progressive", "null", "null"},
      {'t', 'i', false, "interlaced", "\"top\"", "{\"madeBy\": \"fields\""},
      {'b', 'i', false, "interlaced", "\"bottom\"", "{\"madeBy\": \"fields\""},
      // A frame of interlaced video frozen, made whole and by fields: the
      // chroma tells which, whatever the tag.
      {'s', 'p', false, "still", "null", "{\"madeBy\": \"frames\""},
      {'s', 'i', false, "still", "null", "{\"madeBy\": \"fields\""},
      {'s', 'i', true, "still", "null", "{\"madeBy\": \"fields\""},
      // A progressive frame frozen, made whole: its luma is much sharper
      // than its chroma, and unsoftened it puts vertical 0 above vertical 3,
      // which the chroma truly gains from.
      {'S', 'p', false, "still", "null", "{\"madeBy\": \"frames\""},
  };
  for (const Case& c : cases) {
    for (bool byFfmpeg : {false, true}) {
      SCOPED_TRACE(std::string(1, c.scan) + c.madeAs + (c.keepTag ? " tagged" : "") +
                   (byFfmpeg ? " by ffmpeg" : " by compare"));
      ScratchDir dir;
      const std::vector<Planes> source = BuiltInFrames(c.scan, 4);
      WriteClip(dir.File("src.y4m"), source, c.madeAs == 'p' ? 'p' : (c.scan == 'b' ? 'b' : 't'),
                true);
      Make420(dir.File("src.y4m"), c.madeAs, byFfmpeg, c.keepTag, dir.File("420.y4m"));
      const RunResult r =
          Compare({"--json", "--original", dir.File("src.y4m"), dir.File("420.y4m")});
      ASSERT_EQ(r.status, kExitOk) << r.err;
      EXPECT_NE(
          r.out.find(std::string("\"reading\": \"") + c.reading + "\", \"fieldOrder\": " + c.order),
          std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find(std::string("\"subsampling\": ") + c.subsampling), std::string::npos)
          << r.out;
      const std::vector<JsonRow> rows = JsonRows(r.out);
      ASSERT_FALSE(rows.empty()) << r.out;
      double recommended = 0, best = 0;
      TrueFigures(r.out, &recommended, &best);
      EXPECT_GE(recommended, best - 0.1) << r.out;
      // The recommended options on the same stream give that true figure.
      std::vector<std::string> args = rows[0].options;
      args.push_back(dir.File("420.y4m"));
      args.push_back(dir.File("out.y4m"));
      ASSERT_EQ(RunQuorvel(args), 0);
      double cb = 0, cr = 0, chroma = 0;
      StreamPsnr(source, ReadClip(dir.File("out.y4m")), &cb, &cr, &chroma);
      EXPECT_EQ(Fixed(chroma, 4), Fixed(recommended, 4));
    }
  }
}

// --blind scores a 4:4:4 source as the 4:2:0 stream --write-420 makes of it
// is scored: the same reading and the same estimates. A smooth picture held
// still, whose chroma does not tell how it was made, so that the stream's I
// tag decides: made by fields from a source tagged progressive, and whole
// from one tagged interlaced.
TEST(BlindCompare, ScoresAsItsWritten420IsScored) {
  struct Case {
    char tag;
    const char* scan;
    const char* madeBy;
    int bits;
  } const cases[] = {{'p', "--interlaced", "fields", 8},
                     {'t', "--progressive", "frames", 8},
                     {'p', "--interlaced", "fields", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.tag) + " " + c.scan + " " + std::to_string(c.bits) + "-bit");
    std::vector<Planes> clip(4);
    const int scale = 1 << (c.bits - 8);
    for (Planes& p : clip) {
      p.width = p.chromaWidth = 160;
      p.height = p.chromaHeight = 96;
      p.bitDepth = c.bits;
      for (int32_t y = 0; y < 96; ++y)
        for (int32_t x = 0; x < 160; ++x) {
          p.y.push_back(uint16_t(scale * (110 + 60 * std::sin(x / 19.0) * std::cos(y / 29.0))));
          p.cb.push_back(uint16_t(scale * (128 + 50 * std::sin(x / 23.0 + y / 17.0))));
          p.cr.push_back(uint16_t(scale * (128 + 40 * std::cos(x / 31.0 - y / 13.0))));
        }
    }
    ScratchDir dir;
    WriteClip(dir.File("src.y4m"), clip, c.tag, true);
    const RunResult blind = Compare({"--json", "--blind", c.scan, dir.File("src.y4m")});
    ASSERT_EQ(blind.status, kExitOk) << blind.err;
    ASSERT_EQ(Compare({c.scan, "--write-420", dir.File("420.y4m"), dir.File("src.y4m")}).status,
              kExitOk);
    const RunResult written =
        Compare({"--json", "--original", dir.File("src.y4m"), dir.File("420.y4m")});
    ASSERT_EQ(written.status, kExitOk) << written.err;
    EXPECT_NE(written.out.find(std::string("{\"madeBy\": \"") + c.madeBy + "\""), std::string::npos)
        << written.out;
    const auto detection = [](const std::string& json) {
      const size_t at = json.find("\"detection\": ");
      return json.substr(at, json.find('\n', at) - at);
    };
    EXPECT_EQ(detection(blind.out), detection(written.out));
    EXPECT_EQ(JsonText(blind.out, "siting"), JsonText(written.out, "siting"));
    const std::vector<JsonRow> a = JsonRows(blind.out), b = JsonRows(written.out);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].options, b[i].options) << i;
      EXPECT_EQ(a[i].chroma, b[i].chroma) << i;
    }
  }
}

// Colour edges on flat luma: the luma alone sees no difference between the
// settings, the stream's own chroma does. Vertical bars of colour, one
// every 13 columns, and horizontal ones every 11 rows, over flat grey luma,
// the chroma made whole at MPEG-2 siting: the advice beats plain
// repetition, and is the truly best setting.
TEST(BlindCompare, SeesColourEdgesTheLumaLacks) {
  ScratchDir dir;
  std::vector<Planes> source(2);
  for (Planes& p : source) {
    p.width = p.chromaWidth = 160;
    p.height = p.chromaHeight = 96;
    p.y.assign(size_t(160) * 96, 128);
    p.cb.resize(p.y.size());
    p.cr.resize(p.y.size());
    for (int32_t y = 0; y < 96; ++y)
      for (int32_t x = 0; x < 160; ++x) {
        p.cb[size_t(y) * 160 + size_t(x)] = (x / 13) % 2 ? 200 : 60;
        p.cr[size_t(y) * 160 + size_t(x)] = (y / 11) % 2 ? 190 : 70;
      }
  }
  WriteClip(dir.File("src.y4m"), source, 'p', true);
  Make420(dir.File("src.y4m"), 'p', false, true, dir.File("420.y4m"));
  const RunResult r = Compare({"--json", "--original", dir.File("src.y4m"), dir.File("420.y4m")});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const std::vector<JsonRow> rows = JsonRows(r.out);
  ASSERT_FALSE(rows.empty()) << r.out;
  EXPECT_NE(rows[0].options, (std::vector<std::string>{"-v", "0", "--progressive"})) << r.out;
  double recommended = 0, best = 0;
  TrueFigures(r.out, &recommended, &best);
  EXPECT_GE(recommended, best - 0.1) << r.out;
}

}  // namespace
}  // namespace quorvel::cli
