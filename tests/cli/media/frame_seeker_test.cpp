// Frames found by seeking are the frames a decoding from the start gives at
// the same numbers, in the containers users have; material made by ffmpeg.
#include "cli/media/frame_seeker.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cli/stream/input_file.h"
#include "tests/support/scratch_dir.h"

namespace quorvel::cli {
namespace {

// Every frame of `path`, decoded from its start.
std::vector<Planes> DecodeAll(const std::string& path) {
  std::string error;
  InputFile in = OpenInput(path, &error);
  EXPECT_TRUE(in) << error;
  std::vector<Planes> frames;
  if (!in) return frames;
  Y4mReader reader(in.get());
  Y4mFormat format;
  EXPECT_TRUE(reader.ReadHeader(&format, &error)) << error;
  Planes frame;
  while (reader.ReadFrame(&frame, &error) == Y4mReader::Result::kFrame) frames.push_back(frame);
  return frames;
}

TEST(FrameSeeker, FindsTheFramesDecodingFindsInEachContainer) {
  test::ScratchDir dir;
  const std::string source =
      "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=96x64:r=25:d=3.2 "
      "-f lavfi -i sine=d=3.2 -shortest ";
  std::vector<std::string> files = {
      "-c:v mpeg2video -g 12 -flags +ilme+ildct -c:a mp2 " + dir.File("tff.mpg"),
      "-c:v libx264 -g 25 -bf 2 -flags +ilme+ildct -c:a mp2 " + dir.File("h264.ts"),
      // Key frames two seconds apart, as broadcasters space them, and open
      // groups whose first B-frames are shown before their key frame.
      "-c:v libx264 -g 50 -bf 3 -x264-params open-gop=1 -c:a mp2 " + dir.File("long_gop.ts"),
      "-c:v libx264 -g 30 -pix_fmt yuv420p10le -c:a flac " + dir.File("p10.mkv"),
      "-c:v libx264 -g 20 -c:a aac " + dir.File("clip.mp4")};
  // Cut short as a copy or a download left off: a transport stream, and an
  // MP4 whose header, at its start, still lists every frame.
  const std::vector<std::string> cut = {
      "-c:v libx264 -g 25 -c:a mp2 -f mpegts " + dir.File("cut.ts"),
      "-c:v libx264 -g 20 -movflags +faststart -c:a aac " + dir.File("cut.mp4")};
  for (const std::string& f : files) ASSERT_EQ(std::system((source + f).c_str()), 0) << f;
  for (const std::string& f : cut) {
    ASSERT_EQ(std::system((source + f).c_str()), 0) << f;
    const std::string path = f.substr(f.rfind(' ') + 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    ASSERT_EQ(truncate(path.c_str(), st.st_size * 2 / 3), 0);
    files.push_back(path);
  }
  for (std::string path : files) {
    path = path.substr(path.rfind(' ') + 1);
    SCOPED_TRACE(path);
    const std::vector<Planes> all = DecodeAll(path);
    ASSERT_GT(all.size(), 30u);
    FfmpegTools tools;
    StreamFacts facts;
    std::string error;
    ASSERT_TRUE(ProbeVideoStream(tools, path, -1, &facts, &error)) << error;
    SeekPlan plan;
    ASSERT_TRUE(PlanSeeking(tools, path, facts, &plan, &error)) << error;
    ASSERT_EQ(plan.frames, int64_t(all.size()));
    // The first, frames in and across groups of pictures, the last.
    std::vector<int64_t> wanted = {0, 1, 11, 12, 13, 24, 25, 37, 50, 51, 63, 78, 79};
    wanted.erase(std::remove_if(wanted.begin(), wanted.end(),
                                [&](int64_t n) { return n >= plan.frames - 1; }),
                 wanted.end());
    wanted.push_back(plan.frames - 1);
    std::map<int64_t, Planes> got;
    ASSERT_TRUE(ReadFramesBySeeking(
        tools, path, facts, plan, wanted,
        [&got](int64_t n, const Planes& frame, std::string*) {
          got[n] = frame;
          return true;
        },
        &error))
        << error;
    ASSERT_EQ(got.size(), wanted.size());
    for (int64_t n : wanted) {
      EXPECT_EQ(got[n].y, all[size_t(n)].y) << "frame " << n;
      EXPECT_EQ(got[n].cb, all[size_t(n)].cb) << "frame " << n;
    }
  }
}

// Key frames too far apart to tell how far back to seek: the stream is read
// in turn instead.
TEST(FrameSeeker, LeavesAStreamWithoutKeyFramesToBeReadInTurn) {
  test::ScratchDir dir;
  const std::string path = dir.File("one_key.ts");
  ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=96x64:r=25:d=3.2 "
                         "-c:v libx264 -g 1000 " +
                         path)
                            .c_str()),
            0);
  FfmpegTools tools;
  StreamFacts facts;
  std::string error;
  ASSERT_TRUE(ProbeVideoStream(tools, path, -1, &facts, &error)) << error;
  SeekPlan plan;
  EXPECT_FALSE(PlanSeeking(tools, path, facts, &plan, &error));
}

}  // namespace
}  // namespace quorvel::cli
