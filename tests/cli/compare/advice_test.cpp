// compare's advice from a 4:2:0 stream alone, on material made here by
// ffmpeg as real footage is made: interlaced video woven from fields taken
// at consecutive moments, a fixed camera with a small part moving, and
// interlaced video subsampled field by field or, as ffmpeg does unless
// told, as whole frames. The advice is judged against the truth of every
// setting under both spreads (a run with --progressive and one with
// --interlaced list one spread each).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/common/exit_codes.h"
#include "cli/compare/compare_command.h"
#include "tests/support/scratch_dir.h"

namespace quorvel::cli {
namespace {

using test::ScratchDir;

struct JsonRun {
  int status;
  std::string out;
};

JsonRun Compare(std::vector<std::string> args) {
  args.insert(args.begin(), {"compare", "--plugin", QUORVEL_PLUGIN_PATH, "-q"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  const int status = RunCompare(int(args.size()), argv.data());
  return {status, testing::internal::GetCapturedStdout()};
}

JsonRun CompareJson(std::vector<std::string> args) {
  args.insert(args.begin(), "--json");
  return Compare(args);
}

// Every row's true chroma PSNR, in the order printed (best first).
std::vector<double> TruePsnrs(const std::string& json) {
  std::vector<double> psnrs;
  std::istringstream lines(json);
  const std::string key = "\"trueChromaPsnr\": ";
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(key);
    if (at != std::string::npos) psnrs.push_back(std::stod(line.substr(at + key.size())));
  }
  return psnrs;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

struct Material {
  const char* name;
  // An ffmpeg filter graph drawing 4:4:4 at 50 moments a second, woven
  // into interlaced frames after it; null: the built-in clip, bottom field
  // first (its top-first version one row down).
  const char* graph;
  const char* weave;  // tinterlace's mode and setfield's value
  // How ffmpeg makes the 4:2:0: "scale=interl=1," by fields, "" whole; null:
  // compare --write-420, by fields.
  const char* made;
  const char* detection;  // expected in the JSON's "detection"
  const char* madeBy;
  const char* frozen = nullptr;  // filters freezing one woven frame, for a still clip
};

// A fixed camera: one frame of a drawn source held still, a small piece of
// another moving across it.
constexpr const char* kFixedCamera =
    "testsrc2=s=384x256:r=50,trim=end_frame=1,loop=loop=-1:size=1[bg];"
    "mandelbrot=s=80x56:r=50[fg];[bg][fg]overlay=x='20+t*110':y=150";
constexpr const char* kFixedCamera2 =
    "mandelbrot=s=384x256:r=50,trim=end_frame=1,loop=loop=-1:size=1[bg];"
    "testsrc2=s=80x56:r=50[fg];[bg][fg]overlay=x='20+t*110':y=150";
constexpr const char* kZoom = "mandelbrot=s=384x256:r=50";
// A picture panned sideways (and a little down), its fields 2 to 3 pixels
// apart.
constexpr const char* kSidewaysPan =
    "testsrc2=s=640x256:r=50,trim=end_frame=1,loop=loop=-1:size=1,fps=50,"
    "crop=384:256:x='t*120':y='t*20'";

const Material kMaterials[] = {
    // Best rebuilt as whole frames though interlaced and made by fields:
    // only both spreads scored find it.
    {"fixed camera, by fields", kFixedCamera, "interleave_top,setfield=tff", "scale=interl=1,",
     "\"reading\": \"interlaced\", \"fieldOrder\": \"top\"", "fields"},
    // Interlaced video subsampled whole: scored as made by fields, advice
    // 2.6 to 2.9 dB short.
    {"fixed camera, whole", kFixedCamera2, "interleave_top,setfield=tff", "",
     "\"reading\": \"interlaced\", \"fieldOrder\": \"top\"", "frames"},
    {"zoom, bottom field first, whole", kZoom, "interleave_bottom,setfield=bff", "",
     "\"reading\": \"interlaced\", \"fieldOrder\": \"bottom\"", "frames"},
    {"zoom, by fields", kZoom, "interleave_top,setfield=tff", "scale=interl=1,",
     "\"reading\": \"interlaced\", \"fieldOrder\": \"top\"", "fields"},
    // Vertical 3 0.14 dB ahead of plain repetition on the luma, 0.22 dB
    // truly: made by fields, the near tie is not repetition's.
    {"fixed camera, by fields with --write-420", kFixedCamera, "interleave_top,setfield=tff",
     nullptr, "\"reading\": \"interlaced\", \"fieldOrder\": \"top\"", "fields"},
    // Vertical 3 0.07 dB ahead of plain repetition on the luma, 0.45 dB
    // behind it truly.
    {"built-in clip, whole", nullptr, "", "",
     "\"reading\": \"interlaced\", \"fieldOrder\": \"bottom\"", "frames"},
    // A frozen frame of it, subsampled whole: its fields hold two moments the
    // chroma averaged away. Softened across the frame's rows, the luma lost
    // the combing and the chroma stand-in ranked: 0.11 dB short.
    {"frozen frame of a sideways pan, whole", kSidewaysPan, "interleave_top,setfield=tff", "",
     "\"fieldsApart\": true", "frames", ",trim=start_frame=3:end_frame=4,loop=loop=7:size=1"},
};

// The material's 4:4:4 source, written to `path`.
bool MakeSource(const Material& m, const ScratchDir& dir, const std::string& path) {
  if (m.graph == nullptr)
    return Shell(std::string("'") + QUORVEL_PROGRAM_PATH + "' compare -q --write-clip '" +
                 dir.File("clip.y4m") + "' && ffmpeg -v error -y -i '" + dir.File("clip.y4m") +
                 "' -vf crop=640:356:0:1 -f yuv4mpegpipe '" + path + "'");
  return Shell(std::string("ffmpeg -v error -y -filter_complex \"") + m.graph +
               ",format=yuv444p,tinterlace=mode=" + m.weave + (m.frozen ? m.frozen : "") +
               "\" -frames:v 8 -f yuv4mpegpipe '" + path + "'");
}

TEST(Advice, HoldsOnInterlacedVideoHoweverItsChromaWasMade) {
  if (!Shell("command -v ffmpeg > /dev/null")) GTEST_SKIP() << "no ffmpeg";
  for (const Material& m : kMaterials) {
    SCOPED_TRACE(m.name);
    ScratchDir dir;
    const std::string src = dir.File("src.y4m"), made = dir.File("420.y4m");
    ASSERT_TRUE(MakeSource(m, dir, src));
    // The I tag removed: the pictures alone tell the scan.
    const std::string make = m.made != nullptr
                                 ? "ffmpeg -v error -y -i '" + src + "' -vf " + m.made +
                                       "format=yuv420p -f yuv4mpegpipe '" + made + ".tagged'"
                                 : std::string("'") + QUORVEL_PROGRAM_PATH +
                                       "' compare -q --interlaced --write-420 '" + made +
                                       ".tagged' '" + src + "' > /dev/null";
    ASSERT_TRUE(Shell(make + " && { head -n 1 '" + made +
                      ".tagged' | sed 's/ I[ptb]//'; tail -n +2 '" + made + ".tagged'; } > '" +
                      made + "'"));
    const JsonRun advice = CompareJson({"--original", src, made});
    ASSERT_EQ(advice.status, kExitOk);
    EXPECT_NE(advice.out.find(m.detection), std::string::npos) << advice.out;
    EXPECT_NE(advice.out.find(std::string("\"madeBy\": \"") + m.madeBy), std::string::npos)
        << advice.out;
    double best = -INFINITY;
    for (const char* spread : {"--progressive", "--interlaced"}) {
      const JsonRun r = CompareJson({spread, "--original", src, made});
      ASSERT_EQ(r.status, kExitOk);
      for (double psnr : TruePsnrs(r.out)) best = std::max(best, psnr);
    }
    const std::vector<double> recommended = TruePsnrs(advice.out);
    ASSERT_FALSE(recommended.empty()) << advice.out;
    EXPECT_GE(recommended.front(), best - 0.10) << advice.out;
  }
}

// ffmpeg's 4:2:0 (C420jpeg) has its chroma centred between the columns, where
// the horizontal pass does not fit: the report says so, and by how much a
// plain upsample that knows the siting does better; compare's own
// (C420mpeg2, on the even columns) fits.
TEST(Advice, SaysWhenTheSitingDoesNotFitTheHorizontalPass) {
  if (!Shell("command -v ffmpeg > /dev/null")) GTEST_SKIP() << "no ffmpeg";
  ScratchDir dir;
  const std::string src = dir.File("src.y4m"), jpeg = dir.File("jpeg.y4m");
  ASSERT_TRUE(
      Shell("ffmpeg -v error -y -f lavfi -i mandelbrot=s=256x192:r=25 -frames:v 4 "
            "-pix_fmt yuv444p -f yuv4mpegpipe '" +
            src + "'"));
  ASSERT_TRUE(
      Shell("ffmpeg -v error -y -i '" + src + "' -pix_fmt yuv420p -f yuv4mpegpipe '" + jpeg + "'"));
  const JsonRun centred = CompareJson({jpeg});
  ASSERT_EQ(centred.status, kExitOk);
  EXPECT_NE(centred.out.find("\"horizontalPassFits\": false"), std::string::npos) << centred.out;
  const std::string key = "\"plainUpsampleGain\": ";
  const size_t at = centred.out.find(key);
  ASSERT_NE(at, std::string::npos) << centred.out;
  EXPECT_GT(std::stod(centred.out.substr(at + key.size())), 0.3) << centred.out;

  const std::string own = dir.File("own.y4m");
  ASSERT_EQ(CompareJson({"--progressive", "--write-420", own, src}).status, kExitOk);
  const JsonRun even = CompareJson({own});
  EXPECT_NE(even.out.find("\"horizontalPassFits\": true"), std::string::npos) << even.out;
  EXPECT_EQ(even.out.find(key), std::string::npos) << even.out;
}

// A still clip of one frame of a sideways pan, made 4:2:0 whole: woven from
// fields, its frames hold two moments and the report says so; taken whole,
// they hold one, and it says nothing of the kind.
TEST(Advice, TellsFrozenFramesThatHoldTwoMoments) {
  if (!Shell("command -v ffmpeg > /dev/null")) GTEST_SKIP() << "no ffmpeg";
  const std::string twoMoments = "Its frozen frames hold two moments";
  const std::string notRanked = "Chroma made from whole frames has averaged the two moments";
  for (bool woven : {true, false}) {
    SCOPED_TRACE(woven ? "woven from fields" : "taken whole");
    ScratchDir dir;
    const std::string src = dir.File("src.y4m"), made = dir.File("420.y4m");
    ASSERT_TRUE(Shell(std::string("ffmpeg -v error -y -filter_complex \"") + kSidewaysPan +
                      ",format=yuv444p" +
                      (woven ? ",tinterlace=mode=interleave_top,setfield=tff" : "") +
                      ",trim=start_frame=3:end_frame=4,loop=loop=7:size=1\" -frames:v 8 "
                      "-f yuv4mpegpipe '" +
                      src + "' && ffmpeg -v error -y -i '" + src +
                      "' -vf format=yuv420p -f yuv4mpegpipe '" + made + "'"));
    const JsonRun json = CompareJson({made});
    ASSERT_EQ(json.status, kExitOk);
    EXPECT_NE(json.out.find("\"reading\": \"still\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(woven ? "\"fieldsApart\": true" : "\"fieldsApart\": false"),
              std::string::npos)
        << json.out;
    const JsonRun text = Compare({made});
    ASSERT_EQ(text.status, kExitOk);
    EXPECT_EQ(text.out.find(twoMoments) != std::string::npos, woven) << text.out;
    EXPECT_EQ(text.out.find(notRanked) != std::string::npos, woven) << text.out;
  }
}

}  // namespace
}  // namespace quorvel::cli
