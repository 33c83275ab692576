// make_test_clip: writes a synthetic YUV4MPEG2 clip (test_pattern.h) for
// demos, tests and benchmarks.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/clip/test_pattern.h"
#include "cli/clip/write_clip.h"
#include "cli/common/exit_codes.h"
#include "cli/common/messages.h"
#include "cli/common/options.h"
#include "cli/common/system.h"
#include "cli/stream/pipe.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kCommand = "make_test_clip";

// BadArgument relies on this text ending in a newline.
const char kUsage[] =
    "usage: make_test_clip [options] OUTPUT (- for standard output)\n"
    "  --size WxH      picture size (default 1920x1080)\n"
    "  --frames N      number of frames (default 60)\n"
    "  --bits B        8 to 16 (default 8)\n"
    "  --interlace C   I tag: p, t, b, ? or m (default p)\n"
    "  --444           4:4:4 instead of 4:2:0\n";

// Every mistake but a bad size gets the usage text after it.
std::string BadArgument(std::string_view arg) {
  // The last newline is cut off because Fail adds one after the message.
  const std::string usage = kUsage;
  return "bad argument " + std::string(arg) + "\n" + usage.substr(0, usage.size() - 1);
}

// An empty output means that no file was named: ParseOptions refuses empty positional words, so
// Run can test for it.
struct ClipOptions {
  Y4mFormat format;
  int64_t frames = 60;
  std::string output;
};

// A whole number from lo to hi, or the option's bad-argument message.
Option NumberOption(std::string_view name, long lo, long hi, std::function<void(long)> set) {
  // The lambda outlives this call inside the Option, so it holds copies of the bounds and of the
  // setter.
  auto take = [name, lo, hi, set](const std::string& s, std::string* error) {
    char* end = nullptr;
    // strtol reports an out-of-range number through errno but never clears it, so an old value
    // would reject a good number.
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    // "8x" stops at the x and "abc" converts nothing; both are refused, as are numbers outside lo
    // to hi.
    if (errno != 0 || end == s.c_str() || *end != '\0' || v < lo || v > hi) {
      *error = BadArgument(name);
      return false;
    }
    set(v);
    return true;
  };
  return ValueOption({}, name, take, BadArgument(name));
}

bool TakeSize(const std::string& s, Y4mFormat* f, std::string* error) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  // The fourth conversion is there to fail: "640x480" gives three, "640x480p" four and "640x" two,
  // so only a size with nothing after it passes.
  if (std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 1 || h < 1 ||
      w > 16384 || h > 16384) {
    *error = "bad size " + s;
    return false;
  }
  f->width = w;
  f->height = h;
  return true;
}

bool TakeInterlace(const std::string& s, Y4mFormat* f, std::string* error) {
  // The length is tested first because an empty value given as its own word gets this far, and
  // s[0] needs one character.
  if (s.size() != 1 || std::string_view("ptb?m").find(s[0]) == std::string_view::npos) {
    *error = BadArgument("--interlace");
    return false;
  }
  f->interlace = s[0];
  return true;
}

// False with a message on a bad command line; *help for -h / --help.
bool ParseClipOptions(int argc, char** argv, ClipOptions* o, bool* help, std::string* error) {
  // The table's callbacks write through f and o while parsing runs, so options met before a bad
  // one are already stored.
  Y4mFormat* f = &o->format;
  auto size = [f](const std::string& s, std::string* e) { return TakeSize(s, f, e); };
  auto interlace = [f](const std::string& s, std::string* e) { return TakeInterlace(s, f, e); };
  const std::vector<Option> table = {
      ValueOption({}, "--size", size, BadArgument("--size")),
      NumberOption("--frames", 0, 1000000, [o](long v) { o->frames = v; }),
      NumberOption("--bits", 8, 16, [f](long v) { f->bitDepth = static_cast<int>(v); }),
      ValueOption({}, "--interlace", interlace, BadArgument("--interlace")),
      SwitchOption({}, "--444", &f->chroma444),
  };
  std::vector<std::string> positional;
  if (!ParseOptions(argc, argv, table, BadArgument, &positional, help, error)) return false;
  if (positional.size() > 1) {
    *error = BadArgument(positional[1]);
    return false;
  }
  if (!positional.empty()) o->output = positional[0];
  return true;
}

int Run(int argc, char** argv) {
  ClipOptions o;
  // These defaults must be set before parsing, which overwrites them.
  o.format.width = 1920;
  o.format.height = 1080;
  o.format.frameRate = "25:1";
  o.format.aspect = "1:1";
  o.format.interlace = 'p';
  bool help = false;
  std::string error;
  if (!ParseClipOptions(argc, argv, &o, &help, &error)) {
    // Fail rather than FailUsage, as the message may already carry the usage text; its status is
    // replaced by kExitUsage.
    Fail(kCommand, error);
    return kExitUsage;
  }
  // Tested before the output name, which may be empty when --help ended the parsing early.
  if (help) return WriteUsage(kCommand, kUsage);
  if (o.output.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  IgnoreBrokenPipe();
  if (!WriteClip(o.output, o.format, o.frames, DrawTestPattern, &error))
    return Fail(kCommand, error);
  return kExitOk;
}

}  // namespace
}  // namespace quorvel::cli

int main(int argc, char** argv) {
  // This gets the addresses of argc and argv, so Run must read them only afterwards.
  quorvel::cli::StartProcess(&argc, &argv);
  return quorvel::cli::Run(argc, argv);
}
