/*
 * Checks the text handling around ffmpeg and ffprobe runs: the probe's key=value listing becomes
 * stream facts, a process's output is cut down to one error line, arguments are quoted into a
 * Windows command line, and the user's encoding options are split into words and judged for
 * whether they keep every frame. Each test passes literal text or word lists and compares the
 * result, so the tests share no changing state and may run in any order. The splitter and the
 * frame check must agree on which options take a value: a mistake there turns a value into an
 * option, or an option into a value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/media/child_process.h"
#include "cli/media/stream_facts.h"
#include "cli/media/video_encoder.h"

namespace quorvel::cli {
namespace {

// ffprobe's output for a transport stream (its programs list the streams
// again), with cover art and a stream of side data; a disposition in a
// section of its own (older ffprobe) and as a prefixed key (ffprobe 5).
constexpr char kProbe[] =
    "[PROGRAM]\n[STREAM]\nindex=0\ncodec_type=video\n[/STREAM]\n[/PROGRAM]\n"
    "[STREAM]\nindex=0\ncodec_type=video\ncodec_name=h264\nwidth=1920\nheight=1080\n"
    "pix_fmt=yuv420p10le\ncolor_range=tv\ncolor_space=bt709\nchroma_location=left\n"
    "field_order=bb\nr_frame_rate=30000/1001\nnb_frames=N/A\nduration=3600.5\n"
    "start_time=1.400000\n[SIDE_DATA]\nside_data_type=CPB properties\n[/SIDE_DATA]\n"
    "[DISPOSITION]\nattached_pic=0\n[/DISPOSITION]\n[/STREAM]\r\n"
    "[STREAM]\nindex=1\ncodec_type=audio\n[/STREAM]\n"
    "[STREAM]\nindex=2\ncodec_type=video\npix_fmt=yuvj420p\nDISPOSITION:attached_pic=1\n"
    "[/STREAM]\n"
    "[STREAM]\nindex=3\ncodec_type=video\npix_fmt=nv12\nfield_order=tb\nnb_frames=250\n"
    "[/STREAM]\n";

// Of the five STREAM sections only indexes 0 and 3 are left: the copy inside PROGRAM, the audio
// and the cover art drop out. The index is therefore ffprobe's own number, not the position in the
// vector. The first stream's closing tag ends in CR LF and must still close it.
TEST(StreamFacts, ParsesTheVideoStreams) {
  const std::vector<StreamFacts> s = ParseProbeOutput(kProbe);
  // Fatal, since the lines below index both elements.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].index, 0);
  EXPECT_EQ(s[0].codec, "h264");
  EXPECT_EQ(s[0].width, 1920);
  EXPECT_EQ(s[0].height, 1080);
  EXPECT_EQ(s[0].chroma, 420);
  EXPECT_EQ(s[0].bitDepth, 10);
  EXPECT_EQ(s[0].interlace, 'b');
  EXPECT_EQ(s[0].chromaLocation, "left");
  EXPECT_EQ(s[0].colorSpace, "bt709");
  EXPECT_EQ(s[0].frameRate, "30000/1001");
  // N/A is not a number and reads as 0, so a count of 0 can mean that it is unknown.
  EXPECT_EQ(s[0].frames, 0);
  EXPECT_DOUBLE_EQ(s[0].duration, 3600.5);
  EXPECT_DOUBLE_EQ(s[0].startTime, 1.4);
  EXPECT_EQ(s[1].index, 3);
  EXPECT_EQ(s[1].chroma, 420);
  // The 12 in nv12 is not a depth; the samples have 8 bits.
  EXPECT_EQ(s[1].bitDepth, 8);
  EXPECT_EQ(s[1].interlace, 'b');  // top coded first, bottom shown first
  EXPECT_EQ(s[1].frames, 250);
}

// Cover art, however ffprobe prints the disposition, is no video stream.
TEST(StreamFacts, CoverArtIsNoVideoStream) {
  for (const char* disposition :
       {"[DISPOSITION]\nattached_pic=1\n[/DISPOSITION]\n", "DISPOSITION:attached_pic=1\n"}) {
    // The first stream states no disposition at all and must be kept: a missing flag counts as not
    // set.
    const std::string text = std::string("[STREAM]\nindex=0\ncodec_type=video\n[/STREAM]\n") +
                             "[STREAM]\nindex=1\ncodec_type=video\n" + disposition + "[/STREAM]\n";
    const std::vector<StreamFacts> s = ParseProbeOutput(text);
    ASSERT_EQ(s.size(), 1u) << disposition;
    EXPECT_EQ(s[0].index, 0);
  }
}

TEST(StreamFacts, PixelFormats) {
  // Digits after the "p" give the depth, and 8 is taken where there are none. p010le carries no
  // 420 in its name yet must yield it. RGB and gray formats give 0 for both, so the 24 of rgb24
  // must not pass for a depth.
  const struct {
    const char* pixFmt;
    int chroma, bits;
  } cases[] = {{"yuv420p", 420, 8}, {"yuvj420p", 420, 8},     {"yuv420p12le", 420, 12},
               {"p010le", 420, 10}, {"yuv422p10le", 422, 10}, {"yuyv422", 422, 8},
               {"yuv444p", 444, 8}, {"yuv411p", 411, 8},      {"gbrp", 0, 0},
               {"gray", 0, 0},      {"rgb24", 0, 0}};
  for (const auto& c : cases) {
    const std::string text =
        std::string("[STREAM]\ncodec_type=video\npix_fmt=") + c.pixFmt + "\n[/STREAM]\n";
    const std::vector<StreamFacts> s = ParseProbeOutput(text);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].chroma, c.chroma) << c.pixFmt;
    EXPECT_EQ(s[0].bitDepth, c.bits) << c.pixFmt;
  }
}

TEST(ChildProcess, LastErrorLine) {
  // Blank lines at the end are skipped, and the "[name @ address]" prefix is removed.
  EXPECT_EQ(LastErrorLine("first\n[mov,mp4,m4a @ 0x55d0c1a0] moov atom not found\n\n"),
            "moov atom not found");
  EXPECT_EQ(LastErrorLine("file:a.mp4: Invalid data found when processing input\r\n"),
            "file:a.mp4: Invalid data found when processing input");
  // Brackets without an "@ address" belong to the message and stay.
  EXPECT_EQ(LastErrorLine("[not ffmpeg's] text"), "[not ffmpeg's] text");
  // The two later lines only report what followed from the failure, so the earlier line that names
  // the cause wins.
  EXPECT_EQ(LastErrorLine("[mov @ 0x563f8f7e5640] flac only supported in MP4.\n"
                          "Could not write header for output file #0 (incorrect codec "
                          "parameters ?): Invalid argument\nError initializing output stream "
                          "0:0 -- \n"),
            "flac only supported in MP4.");
  // A repeat notice says nothing by itself; the message it repeats is returned.
  EXPECT_EQ(LastErrorLine("[h264 @ 0x55ef] non-existing PPS 0 referenced\n"
                          "    Last message repeated 1 times\n"),
            "non-existing PPS 0 referenced");
  EXPECT_EQ(LastErrorLine(" \n"), "");
  // Long lines are cut to 200 characters.
  EXPECT_EQ(LastErrorLine(std::string(300, 'x')).size(), 200u);
}

// The C runtime's rules: 2n backslashes before a quote are n backslashes and
// the quote delimits; 2n+1 are n and a literal quote; backslashes elsewhere
// are literal.
TEST(ChildProcess, WindowsCommandLine) {
  // Quotes are added only for an empty argument, which would otherwise vanish, or one holding a
  // space, tab or quote. In a\"b the one backslash before the quote becomes 2*1+1 = 3. A backslash
  // at the end of a quoted argument is doubled so that the closing quote still delimits.
  const struct {
    std::vector<std::wstring> args;
    std::wstring line;
  } cases[] = {
      {{L"ffmpeg", L"-i", L"file:C:\\clips\\a.mts"}, L"ffmpeg -i file:C:\\clips\\a.mts"},
      {{L"file:C:\\my clips\\a b.mts"}, L"\"file:C:\\my clips\\a b.mts\""},
      {{L""}, L"\"\""},
      {{L"say \"hi\""}, L"\"say \\\"hi\\\"\""},
      {{L"a\\\"b"}, L"\"a\\\\\\\"b\""},
      {{L"C:\\dir with space\\"}, L"\"C:\\dir with space\\\\\""},
      {{L"back\\\\slashes"}, L"back\\\\slashes"},
      {{L"tab\there"}, L"\"tab\there\""},
      {{L"file:\u65e5\u672c\u8a9e.mts"}, L"file:\u65e5\u672c\u8a9e.mts"},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsCommandLine(c.args), c.line);
}

}  // namespace
}  // namespace quorvel::cli

namespace quorvel::cli {
namespace {

TEST(EncodeWords, SplitLikeAShellWithoutOne) {
  // Inside double quotes a backslash escapes a quote or a backslash; inside single quotes it is
  // literal; outside both it keeps a space within the word. An empty pair of quotes must still
  // yield a word, or -metadata would lose its value.
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"-c:v libx264  -crf 18", {"-c:v", "libx264", "-crf", "18"}},
      {"-metadata \"title=say \\\"hi\\\"\"", {"-metadata", "title=say \"hi\""}},
      {"-metadata 'a \"b\" \\c'", {"-metadata", "a \"b\" \\c"}},
      {"-tag:v \"end\\\\\"", {"-tag:v", "end\\"}},
      {"-x264-params a\\ b=1", {"-x264-params", "a b=1"}},
      {"-vf $(rm) -an", {"-vf", "$(rm)", "-an"}},
      {"-metadata \"\"", {"-metadata", ""}},
      // A switch's "-no" form takes no value; other options may start so.
      {"-nostats -noautorotate -an", {"-nostats", "-noautorotate", "-an"}},
      {"-noise_reduction 100 -nostdin", {"-noise_reduction", "100", "-nostdin"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words;
    std::string error;
    EXPECT_TRUE(SplitEncodeWords(c.text, &words, &error)) << c.text << ": " << error;
    EXPECT_EQ(words, c.words) << c.text;
  }
}

// No word may become a file of its own, name one, or change the container.
TEST(EncodeWords, RefusesWhatWouldPickAFile) {
  // A bare word where an option is due would be an output file, also after -an or -nostats, which
  // take no value. An option left without its value, such as -crf at the end, would swallow
  // whatever follows on the command line.
  for (const char* text :
       {"out.mkv", "-c:v libx264 out.mkv", "-an out.mkv", "-crf", "-f avi", "-y", "-i x.mp4",
        "-pass 1", "-passlogfile /tmp/x", "-progress x", "-vstats_file x", "-metadata \"open",
        "-c:v 'open", "-noise_reduction", "-nostats out.mkv"}) {
    std::vector<std::string> words;
    std::string error;
    EXPECT_FALSE(SplitEncodeWords(text, &words, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// The file ffmpeg writes is read back for every frame unless --encode may
// change the frames, whatever the stream specifier after the option's name.
TEST(EncodeWords, WhichKeepEveryFrame) {
  // Only words in option position count. In "-an -metadata -t -tag:v -r", -t and -r are values, so
  // the frames are kept; after -nostats, which takes none, -r is an option again and they are not.
  const struct {
    std::vector<std::string> words;
    bool keeps;
  } cases[] = {
      {{}, true},
      {{"-c:v", "libx264", "-crf", "16", "-c:a", "aac"}, true},
      {{"-metadata", "title=-r 5", "-g", "1", "-an"}, true},
      {{"-an", "-metadata", "-t", "-tag:v", "-r"}, true},
      {{"-r", "10"}, false},
      {{"-c:v", "libx264", "-frames:v", "3"}, false},
      {{"-vframes", "3"}, false},
      {{"-t", "2"}, false},
      {{"-ss", "1"}, false},
      {{"-filter:v", "fps=10"}, false},
      {{"-vf", "select=eq(n\\,0)"}, false},
      {{"-fps_mode:v", "vfr"}, false},
      {{"-shortest"}, false},
      {{"-bsf:v", "noise=drop=1"}, false},
      {{"-noise_reduction", "-r"}, true},
      {{"-nostats", "-r", "10"}, false},
  };
  for (const auto& c : cases) {
    // Only the words differ between cases; the job's other fields keep their defaults.
    EncodeJob job;
    job.encode = c.words;
    EXPECT_EQ(KeepsEveryFrame(job), c.keeps) << ::testing::PrintToString(c.words);
  }
}

}  // namespace
}  // namespace quorvel::cli
