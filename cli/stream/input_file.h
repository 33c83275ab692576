// Where a command reads its stream: a YUV4MPEG2 file, "-" for standard input,
// or any other video file, which ffmpeg decodes into a YUV4MPEG2 stream read
// the same way (see cli/media/). Reads go through a 1 MiB buffer, and a pipe is
// asked for a 1 MiB pipe buffer.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/media/child_process.h"
#include "cli/media/ffmpeg_tools.h"
#include "cli/media/stream_facts.h"

namespace quorvel::cli {

// Closes a stream the command opened itself; standard input stays open. A
// stream from ffmpeg ends its program (killed if still running).
struct InputCloser {
  std::shared_ptr<ChildProcess> decoder;  // null unless ffmpeg decodes the file
  void operator()(std::FILE* f) const;
};
using InputFile = std::unique_ptr<std::FILE, InputCloser>;

// How files other than YUV4MPEG2 are read.
struct MediaOptions {
  FfmpegTools tools;
  int stream = -1;  // --stream N: the video stream, from 0; -1: the only one
  // A 4:4:4 stream decoded as 4:4:4 rather than refused: compare takes one
  // as the original it makes the 4:2:0 from, as it takes a 4:4:4 YUV4MPEG2.
  bool take444 = false;
  // The frames on the file's own clock: a file whose frames do not come at
  // its stated rate (a variable rate, frames lost) has frames repeated or
  // dropped to it, as a container written with the file's audio needs;
  // otherwise each decoded frame once.
  bool keepTiming = false;
};

// Null with a message when standard input is a terminal, or the file is a
// directory or cannot be opened; a file that does not start as YUV4MPEG2
// does goes through ffprobe and ffmpeg (their absence, the file's
// unreadability, a stream the filter cannot take: a message). *facts, when
// given, gets what ffprobe said of the stream (index -1 for YUV4MPEG2).
InputFile OpenInput(const std::string& path, std::string* error,
                    const MediaOptions& media = MediaOptions(), StreamFacts* facts = nullptr);

// Whether the stream just read to its end ended well: false with ffmpeg's
// reason when the program decoding it failed. Call once, at the end.
bool InputEndedWell(const InputFile& in, std::string* error);

// Why a stream could not be read, for a stream from ffmpeg its own reason
// when it gave one, else `readerError`.
std::string InputFailure(const InputFile& in, const std::string& readerError);

// How messages name the input: "standard input" for "-", else the path.
std::string InputName(const std::string& path);

}  // namespace quorvel::cli
