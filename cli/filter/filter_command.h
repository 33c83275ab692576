// `quorvel [options] INPUT OUTPUT`: runs the plug-in over every frame of a
// 4:2:0 video (a YUV4MPEG2 stream, or a file ffmpeg reads), as a host does, and writes the result
// as 4:4:4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/common/exit_codes.h"
#include "cli/stream/input_file.h"

namespace quorvel::cli {

struct FilterOptions {
  int32_t vertical = -1;    // slider 0, 0 .. 3; -1: auto, chosen as compare recommends
  bool autoAsked = false;   // -v auto given (then -H and --rule are not)
  bool horizontal = false;  // check box 0
  char scan = 0;            // 'p' or 'i' when given, 0: from the stream's I tag
  char rule = 0;            // check box 1, 'p' or 'i' when given; 0: the scan's own rule
  bool quiet = false;
  std::string plugin;  // empty: DefaultPluginPath()
  std::string input, output;
  MediaOptions media;                    // how files other than YUV4MPEG2 are read
  std::vector<std::string> encodeWords;  // --encode, split into words
};

// Parses the filter's arguments (argv[0] is the program). Returns false with a
// message on a bad command line; sets *help for -h / --help.
bool ParseFilterOptions(int argc, char** argv, FilterOptions* options, bool* help,
                        std::string* error);

std::string FilterUsage();

// The whole command; returns the exit status (exit_codes.h).
int RunFilter(int argc, char** argv);

}  // namespace quorvel::cli
