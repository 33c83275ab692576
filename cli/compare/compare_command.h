// `quorvel compare [options] [SOURCE]`: which setting of the plug-in suits
// a piece of material, in numbers and in a picture: scored against the 4:4:4
// original (or the built-in clip), or from a 4:2:0 stream alone.
#pragma once

#include "cli/stream/input_file.h"

#include <cstdint>
#include <string>

#include "cli/estimate/estimate.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

struct CompareOptions {
  std::string source;  // empty: the built-in clip; "-": standard input
  char scan = 0;       // 'p' or 'i' when given; 0: from the I tag (built-in clip: interlaced)
  bool json = false;
  std::string png;        // --png FILE
  int64_t frame = 0;      // --frame N: the frame the picture shows
  std::string write420;   // --write-420 FILE: the 4:2:0 stream the settings were scored on
  std::string writeClip;  // --write-clip FILE: write the built-in clip and stop
  std::string plugin;     // empty: DefaultPluginPath()
  bool quiet = false;
  bool blind = false;  // --blind: score a 4:4:4 source as if only its 4:2:0 were known
  // --sample N: frames scored from the 4:2:0 alone, spread across the clip.
  int64_t sample = kDefaultSample;
  std::string original;  // --original FILE: the 4:4:4 a 4:2:0 source was made from
  MediaOptions media;    // how files other than YUV4MPEG2 are read
};

// Parses what follows "compare" (argv[0] is "compare"). False with a message
// on a bad command line; sets *help for -h / --help.
bool ParseCompareOptions(int argc, char** argv, CompareOptions* options, bool* help,
                         std::string* error);

std::string CompareUsage();

// What the command takes at its peak for a source of this format, in bytes,
// with or without the picture (--png): 33 bytes a pixel at 9 to 16 bits (30
// at 8), 86 with the picture (83 at 8), and 64 MiB besides. Checked before
// the run.
int64_t CompareMemoryBytes(const Y4mFormat& format, bool picture);

// The whole command; argv[0] is "compare". Returns the exit status.
int RunCompare(int argc, char** argv);

}  // namespace quorvel::cli
