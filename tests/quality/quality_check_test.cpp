/*
 * Checks MeasureQuality from end to end on a small clip written to a temporary directory. The
 * expected figures are worked out a second time from the frames kept in memory, using the setting
 * comparison and the zimg upsampler directly. A shell script stands in for ffmpeg, so its score
 * can be predicted from the comparison's own repetition setting. The second test makes the ffmpeg
 * command fail and looks for its exit status in the error.
 */
#include "quality/quality_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli/clip/synthetic_clip.h"
#include "cli/compare/report.h"
#include "cli/scoring/psnr.h"
#include "cli/stream/y4m.h"
#include "host/plugin_host.h"
#include "quality/zimg_upsample.h"

namespace quorvel::quality {
namespace {

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array.
    char name[] = "/tmp/quality_check_test.XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// WriteClip copies this area from the top left of each rendered frame, so it must fit inside that
// frame.
constexpr int32_t kW = 48, kH = 36;
constexpr int64_t kFrames = 3;

// A corner of the built-in clip's 10-bit interlaced frames, written as a file.
std::vector<cli::Planes> WriteClip(const std::string& path) {
  cli::Y4mFormat format = cli::SyntheticClipFormat(true, 10);
  format.width = kW;
  format.height = kH;
  std::vector<cli::Planes> frames(kFrames);
  cli::Planes whole;
  for (int64_t n = 0; n < kFrames; ++n) {
    cli::RenderSyntheticFrame(n, true, &whole, 10);
    cli::ResizePlanes(format, &frames[n]);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        // Each buffer has its own row length: x 5, y 2 lands at 2 * 48 + 5 = 101 in the cropped
        // frame. One index serves all three planes because chroma is at full resolution.
        const size_t from = size_t(y) * whole.width + x, to = size_t(y) * kW + x;
        frames[n].y[to] = whole.y[from];
        frames[n].cb[to] = whole.cb[from];
        frames[n].cr[to] = whole.cr[from];
      }
  }
  // The file is closed, and so flushed, when this function returns, before a caller opens it. If
  // fopen fails, `out` is null and the && below skips every write.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
  cli::Y4mWriter writer(out.get());
  bool ok = out && writer.WriteHeader(format);
  for (const cli::Planes& f : frames) ok = ok && writer.WriteFrame(f);
  EXPECT_TRUE(ok) << "cannot write " << path;
  return frames;
}

// `quorvel` with the filter off posing as ffmpeg: the 4:2:0 stream comes back
// as 4:4:4 by plain repetition, whose PSNR the comparison also gives.
std::string FakeFfmpeg(const TempDir& dir) {
  // In the call shown below, IN is the 6th argument and OUT the 13th. The braces in ${13} matter,
  // since the shell reads $13 as $1 followed by a 3.
  const std::string path = dir.File("ffmpeg");
  std::ofstream script(path);
  // Called as: ffmpeg -v error -nostdin -y -i IN -vf FORMAT -strict -1 -f yuv4mpegpipe OUT
  script << "#!/bin/sh\nexec '" << QUORVEL_CLI_PATH << "' -q -v 0 \"$6\" \"${13}\"\n";
  // Closing flushes the script and drops the write handle; Linux refuses to execute a file that is
  // still open for writing.
  script.close();
  chmod(path.c_str(), 0755);
  return path;
}

// ASSERT cannot be used in a function that returns a value, so each test asserts the returned
// pointer before using it.
std::unique_ptr<host::PluginHost> Plugin() {
  std::string error;
  std::unique_ptr<host::PluginHost> plugin = host::PluginHost::Open(QUORVEL_PLUGIN_PATH, &error);
  EXPECT_TRUE(plugin) << error;
  return plugin;
}

// The figures of a file, read twice (ffmpeg's output is scored against the
// source after it ran), against the same frames scored here.
TEST(MeasureQuality, ScoresEveryFrameOfAFileAndFfmpegsOutputAgainstIt) {
  const std::unique_ptr<host::PluginHost> plugin = Plugin();
  ASSERT_TRUE(plugin);
  TempDir dir;
  const std::vector<cli::Planes> frames = WriteClip(dir.File("clip.y4m"));
  SourceClip file(dir.File("clip.y4m"));
  std::string error;
  ASSERT_TRUE(file.Open(&error)) << error;
  QualityFigures got;
  ASSERT_TRUE(MeasureQuality(*plugin, &file, true, FakeFfmpeg(dir), &got, &error)) << error;

  // Last420 belongs to the frame just added, so AddFrame has to come first in each pass of the
  // loop.
  cli::SettingComparison comparison(*plugin, true);
  cli::ErrorTotal cb, cr;
  for (const cli::Planes& f : frames) {
    comparison.AddFrame(f);
    cli::Planes up;
    ASSERT_TRUE(ZimgUpsample(comparison.Last420(), true, &up, &error)) << error;
    // Errors are pooled over the whole clip, 3 * 48 * 36 = 5184 samples per plane, rather than
    // averaged as per-frame PSNRs.
    cb.Add(cli::SquaredError(f.cb, up.cb), kW * kH);
    cr.Add(cli::SquaredError(f.cr, up.cr), kW * kH);
  }
  const std::vector<cli::SettingScore> scores = comparison.Scores(10);
  EXPECT_EQ(got.frames, kFrames);
  EXPECT_EQ(cli::JoinOptions(got.best), cli::JoinOptions(scores.front().setting));
  EXPECT_DOUBLE_EQ(got.quorvel, scores.front().chromaPsnr);
  // The two mean squared errors are averaged before the conversion: 2 and 6 give the PSNR of 4,
  // not the mean of two PSNRs.
  EXPECT_DOUBLE_EQ(got.zimg, cli::PsnrFromMse((cb.Mse() + cr.Mse()) / 2, 10));
  ASSERT_TRUE(got.ffmpeg);
  for (const cli::SettingScore& s : scores) {
    if (s.setting.IsRepetition()) {
      EXPECT_DOUBLE_EQ(*got.ffmpeg, s.chromaPsnr);
    }
  }
}

TEST(MeasureQuality, AFailingFfmpegIsAnError) {
  const std::unique_ptr<host::PluginHost> plugin = Plugin();
  ASSERT_TRUE(plugin);
  TempDir dir;
  WriteClip(dir.File("clip.y4m"));
  SourceClip file(dir.File("clip.y4m"));
  std::string error;
  ASSERT_TRUE(file.Open(&error)) << error;
  QualityFigures figures;
  // "false" is a command name here, the standard utility that exits with status 1.
  EXPECT_FALSE(MeasureQuality(*plugin, &file, true, "false", &figures, &error));
  EXPECT_NE(error.find("failed (exit status 1)"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvel::quality
