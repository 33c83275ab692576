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

#include "cli/media/stream_start.h"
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
  // Long enough that the cut lies past the first seconds whose packets are
  // read for their spacing: the spacing seen there is whole.
  const std::string longer =
      "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=96x64:r=25:d=20 "
      "-f lavfi -i sine=d=20 -shortest ";
  for (const std::string& f : cut) {
    ASSERT_EQ(std::system((longer + f).c_str()), 0) << f;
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
    ASSERT_TRUE(PlanSeeking(tools, path, &facts, &plan, &error)) << error;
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

// Files as cameras and broadcasts leave them, whose first decoded frame is
// not the stream's first packet, and whose key frames a seek may miss.
TEST(FrameSeeker, NumbersFramesFromTheFirstDecodedOneInCutStreams) {
  test::ScratchDir dir;
  const std::string make = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=96x64:r=50:d=";
  const std::string interlaced = " -vf tinterlace=interleave_top,setfield=tff -r 25 ";
  const std::string h264i =
      "-c:v libx264 -flags +ilme+ildct -bf 2 -g 12 "
      "-x264-params tff=1:open-gop=1:repeat-headers=1 ";
  struct Case {
    std::string name, commands;
    int stream;
  };
  const std::vector<Case> cases = {
      // A broadcast captured from the air: cut at a transport packet inside
      // a group, open groups of B-frames, the audio muxed ahead of the video.
      {"capture.ts",
       make + "8 -f lavfi -i sine=d=8" + interlaced + h264i + "-c:a mp2 full.ts && " +
           "tail -c +$(( $(stat -c %s full.ts) / 3 / 188 * 188 + 1 )) full.ts > capture.ts",
       -1},
      // A DVD's program stream cut without re-encoding, inside a group.
      {"cut.vob",
       make + "8 -f lavfi -i sine=d=8" + interlaced +
           "-c:v mpeg2video -flags +ilme+ildct -bf 2 -g 15 -c:a mp2 -f vob full.vob && "
           "ffmpeg -v error -nostdin -y -ss 1.3 -i full.vob -c copy -f vob cut.vob",
       -1},
      // Key frames 2.4 s apart, further than a seek's usual margin.
      {"long_gop.ts",
       "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=96x64:r=25:d=10 -c:v libx264 -bf 2 "
       "-g 60 -sc_threshold 0 long_gop.ts",
       -1},
      // The second of two programs, muxed after the first.
      {"programs.ts",
       make + "6" + interlaced + "-c:v mpeg2video -g 12 a.ts && " + make + "6" + interlaced +
           h264i +
           "b.ts && ffmpeg -v error -nostdin -y -i a.ts -i b.ts -map 0:v -map 1:v "
           "-c copy -program st=0 -program st=1 programs.ts",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::system(("cd " + dir.Path() + " && " + c.commands).c_str()), 0);
    const std::string path = dir.File(c.name);
    FfmpegTools tools;
    StreamFacts facts;
    std::string error;
    ASSERT_TRUE(ProbeVideoStream(tools, path, c.stream, &facts, &error)) << error;
    const std::string map = " -map 0:" + std::to_string(facts.index);
    ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y -i " + path + map +
                           " -fps_mode passthrough -f yuv4mpegpipe " + path + ".y4m 2>/dev/null")
                              .c_str()),
              0);
    const std::vector<Planes> all = DecodeAll(path + ".y4m");
    ASSERT_GT(all.size(), 40u);
    SeekPlan plan;
    ASSERT_TRUE(PlanSeeking(tools, path, &facts, &plan, &error)) << error;
    EXPECT_EQ(plan.frames, int64_t(all.size()));
    const int64_t last = int64_t(all.size()) - 1;
    const std::vector<int64_t> wanted = {0,  1,  2,  7,  13, 20, 21,       33,
                                         44, 45, 59, 70, 90, 99, last - 1, last};
    std::map<int64_t, Planes> got;
    std::vector<int64_t> inRange;
    for (int64_t n : wanted)
      if (n <= last && (inRange.empty() || n > inRange.back())) inRange.push_back(n);
    ASSERT_TRUE(ReadFramesBySeeking(
        tools, path, facts, plan, inRange,
        [&got](int64_t n, const Planes& frame, std::string*) {
          got[n] = frame;
          return true;
        },
        &error))
        << error;
    ASSERT_EQ(got.size(), inRange.size());
    for (int64_t n : inRange) EXPECT_TRUE(got[n].y == all[size_t(n)].y) << "frame " << n;
  }
}

// Streams whose frames cannot be found by time are read in turn: key frames
// too far apart to tell how far back to seek, and a Matroska file that
// states 25 frames a second from its default duration and holds 10. Each
// has a first frame to find: it is the plan that refuses them.
TEST(FrameSeeker, LeavesWhatItCannotSeekToBeReadInTurn) {
  test::ScratchDir dir;
  const std::vector<std::string> files = {
      "-f lavfi -i testsrc2=s=96x64:r=25:d=3.2 -c:v libx264 -g 1000 " + dir.File("one_key.ts"),
      "-f lavfi -i testsrc2=s=96x64:r=10:d=3 -r 25 -c:v libx264 " + dir.File("gaps.mkv")};
  for (const std::string& f : files) {
    ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y " + f).c_str()), 0) << f;
    const std::string path = f.substr(f.rfind(' ') + 1);
    SCOPED_TRACE(path);
    FfmpegTools tools;
    StreamFacts facts;
    std::string error;
    ASSERT_TRUE(ProbeVideoStream(tools, path, -1, &facts, &error)) << error;
    ASSERT_TRUE(CanSeek(facts));
    StreamFacts started = facts;
    ASSERT_TRUE(ReadStreamStart(tools, path, &started));
    SeekPlan plan;
    EXPECT_FALSE(PlanSeeking(tools, path, &facts, &plan, &error));
  }
}

// HEVC in a transport stream: its decoder starts on whatever picture a seek
// lands on, and then loses frames; it is read in turn. In MP4 it is sought.
TEST(StreamStart, LeavesHevcOutsideAnIndexToBeReadInTurn) {
  StreamFacts facts;
  facts.codec = "hevc";
  facts.container = "mpegts";
  EXPECT_FALSE(LandsBeforeAKeyFrameSafely(facts));
  facts.container = "mov,mp4,m4a,3gp,3g2,mj2";
  EXPECT_TRUE(LandsBeforeAKeyFrameSafely(facts));
  facts = StreamFacts();
  facts.codec = "h264";
  facts.container = "mpegts";
  EXPECT_TRUE(LandsBeforeAKeyFrameSafely(facts));
}

// Cut just after a key frame: a second of packets that cannot be decoded
// comes before the first frame, and ffmpeg, having decoded one frame, would
// end with an error for so many failures.
TEST(StreamStart, FindsTheFirstFrameAfterASecondOfUndecodablePackets) {
  test::ScratchDir dir;
  const std::string path = dir.File("late.ts");
  ASSERT_EQ(std::system(("cd " + dir.Path() +
                         " && ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=96x64:r=25:d=4 "
                         "-c:v libx264 -g 25 -bf 2 -x264-params repeat-headers=1 full.ts && "
                         "pos=$(ffprobe -v error -select_streams 0 -show_entries packet=pos,flags "
                         "-of csv=p=0 full.ts | grep K | sed -n 2p | cut -d, -f1) && "
                         "tail -c +$(( (pos / 188 + 2) * 188 + 1 )) full.ts > late.ts")
                            .c_str()),
            0);
  FfmpegTools tools;
  StreamFacts facts;
  std::string error;
  ASSERT_TRUE(ProbeVideoStream(tools, path, -1, &facts, &error)) << error;
  const double start = facts.startTime;
  ASSERT_TRUE(ReadStreamStart(tools, path, &facts));
  EXPECT_GT(facts.startTime, start + 0.5);  // the next key frame's, a second on
}

TEST(StreamStart, ReadsFfmpegsListings) {
  double t = 0;
  ASSERT_TRUE(
      ParseFirstFrameTime("#tb 0: 1/90000\n#sar 0: 12/11\n"
                          "0,     352800,     352800,     3600,      472, 0x3b661b10\n",
                          &t));
  EXPECT_DOUBLE_EQ(t, 3.92);
  EXPECT_FALSE(ParseFirstFrameTime("#tb 0: 1/90000\n", &t));
  // A transport stream's lines may end in a comma, with blank lines between.
  const std::string packets = "2.02,\n\n1.94,\n1.98,\n2.10,\nN/A,\n2.06,\n";
  EXPECT_EQ(PacketsFrom(packets, 2.0), 4);
  EXPECT_TRUE(EvenlySpaced(packets, 2.02, 25));
  EXPECT_FALSE(EvenlySpaced("2.02\n2.14\n", 2.02, 25));
  EXPECT_TRUE(EvenlySpaced("2.02\n2.04\n2.06\n", 2.02, 50));
  EXPECT_TRUE(EvenlySpaced("2.02\n2.10\nN/A\n", 2.02, 25));
  // 25 then 30 frames a second, stated as their mean.
  EXPECT_FALSE(EvenlySpaced("0.00\n0.04\n0.08\n0.1133\n0.1467\n", 0, 27.6));
  // Times kept to the millisecond at 30000/1001.
  EXPECT_TRUE(EvenlySpaced("0.000\n0.033\n0.067\n0.100\n", 0, 30000.0 / 1001));
}

}  // namespace
}  // namespace quorvel::cli
