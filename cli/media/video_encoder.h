// The filter's output in a container other than YUV4MPEG2, written by ffmpeg
// from the YUV4MPEG2 stream this process writes to it: a lossless 4:4:4
// codec by default (FFV1 where the container takes it, else lossless H.264),
// or the encoding options --encode gives; the input file's audio (and, in
// Matroska and NUT, subtitle) streams copied beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/media/child_process.h"
#include "cli/media/ffmpeg_tools.h"
#include "cli/media/stream_facts.h"

namespace quorvel::cli {

// ffmpeg's name for the container an output's extension calls for
// ("out.mkv": "matroska"; also mov, avi, nut, mp4 and m4v, in any case); ""
// when the output is written as YUV4MPEG2 (".y4m", any other name, "-").
std::string ContainerFor(const std::string& path);

// The words of --encode "ARGS", split as a shell would split them (blanks,
// '...', "..." with \" and \\, a backslash before any character outside
// quotes) but with nothing else of a shell. False with a message unless they
// are ffmpeg options with their values, none of which picks a file, an input
// or the container: no word may become an output of its own.
bool SplitEncodeWords(const std::string& text, std::vector<std::string>* words, std::string* error);

struct EncodeJob {
  std::string container;  // ContainerFor(output)
  std::string writePath;  // the file ffmpeg writes (the output's temporary file)
  std::string source;     // the input file whose other streams are copied; "" none
  StreamFacts facts;      // the input stream's, for its colour tags
  int bitDepth = 8;
  char interlace = '?';             // the stream's I tag: 'p', 't', 'b'
  std::vector<std::string> encode;  // from SplitEncodeWords
};

// ffmpeg's arguments for the job, reading YUV4MPEG2 on its standard input.
std::vector<std::string> EncodeArguments(const EncodeJob& job);

// False with a plain message when the default codec cannot take the job
// (lossless H.264 for MP4 goes to 10 bits).
bool CheckEncodable(const EncodeJob& job, std::string* error);

// Whether the file ffmpeg writes for `job` holds a video packet for every
// frame it is given: true unless --encode holds an option that may change
// the frames (their rate, the output's length, a filter, -shortest, -vn).
bool KeepsEveryFrame(const EncodeJob& job);

// The packets of the first video stream of the file ffmpeg wrote at `path`,
// counted by ffprobe reading the file through, nothing decoded (0 when it
// holds no video). False with ffprobe's reason when the file cannot be read.
bool CountVideoPackets(const FfmpegTools& tools, const std::string& path, int64_t* packets,
                       bool* notFound, std::string* error);

}  // namespace quorvel::cli
