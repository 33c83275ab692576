// Where the commands find ffmpeg and ffprobe: in the folder --ffmpeg names,
// else in the one the QUORVEL_FFMPEG environment variable names, else on
// PATH, as tools built around ffmpeg commonly look for it.
#pragma once

#include <string>

namespace quorvel::cli {

struct FfmpegTools {
  std::string folder;  // --ffmpeg DIR, or "" for QUORVEL_FFMPEG, then PATH

  // The program to run: "ffmpeg" or "ffprobe" in the folder, or its name
  // alone, to be looked up on PATH.
  std::string Program(const char* name) const;
  // Why `name` could not be run, and how to get it.
  std::string MissingMessage(const char* name) const;
};

}  // namespace quorvel::cli
