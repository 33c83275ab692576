// -v auto: the setting `quorvel compare` recommends for the input, found the
// same way (the estimate from the 4:2:0 alone) before the filter runs. A file
// is read on its own for it (only the scored frames where it can be sought);
// a pipe gives its first frames, held back and then filtered.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "cli/estimate/advice.h"
#include "cli/stream/input_file.h"
#include "cli/stream/y4m.h"
#include "host/plugin_host.h"

namespace quorvel::cli {

// Frames of a pipe held back for the estimate: at most this many, and at
// most kHeldBytes of them as stored.
inline constexpr int64_t kHeldFrames = 50;
inline constexpr int64_t kHeldBytes = int64_t{256} << 20;

// The advice for the file at `path` (its scan as `scan` names, 0: read from
// the pictures). False with a message.
bool AdviseOnFile(const std::string& path, const std::string& name, const MediaOptions& media,
                  char scan, const host::PluginHost& plugin, Advice* advice, std::string* error);

// The first frames of a pipe, as stored, to be filtered before the rest; and
// how reading them ended, when the stream ended among them.
struct HeldFrames {
  std::deque<std::vector<uint8_t>> frames;
  Y4mReader::Result end = Y4mReader::Result::kFrame;  // kEnd or kError: no more to read
  std::string error;                                  // with kError
};

// The first frames of `reader` (its header read as `format`) into *held; the
// advice over them. False when none could be read (*held says why).
bool AdviseOnFirstFrames(Y4mReader* reader, const Y4mFormat& format, char scan,
                         const host::PluginHost& plugin, HeldFrames* held, Advice* advice);

// Whether the memory the choice takes at its peak for a stream of `format`
// is there (the estimate's, and a pipe's frames held back): checked before the
// input is read. False with a message.
bool ChoosingMemoryWithin(const Y4mFormat& format, bool pipe, std::string* error);

// What the filter's standard error says of the choice.
std::string DescribeChoice(const Advice& advice, const std::string& name);

}  // namespace quorvel::cli
