#include "cli/stream/input_file.h"

#include <cerrno>
#include <cstring>

#include "cli/common/system.h"
#include "cli/stream/pipe.h"

namespace quorvel::cli {
namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;

}  // namespace

void InputCloser::operator()(std::FILE* f) const {
  if (f != stdin) std::fclose(f);
}

InputFile OpenInput(const std::string& path, std::string* error) {
  InputFile in;
  if (path == "-") {
    if (IsTerminal(stdin)) {
      *error = "standard input is a terminal; pipe a YUV4MPEG2 stream in or name a file";
      return nullptr;
    }
    in.reset(stdin);
  } else {
    if (KindOfPath(path) == PathKind::kDirectory) {
      *error = path + " is a directory";
      return nullptr;
    }
    in.reset(OpenFile(path, "rb"));
    if (!in) {
      *error = "cannot open " + path + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  std::setvbuf(in.get(), nullptr, _IOFBF, kBufferBytes);
  WidenPipe(fileno(in.get()));
  return in;
}

std::string InputName(const std::string& path) { return path == "-" ? "standard input" : path; }

}  // namespace quorvel::cli
