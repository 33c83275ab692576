// What an output does the same way on every system: standard output, and the
// flush that starts a commit. The files themselves are each system's own
// (output_file_posix.cpp, output_file_win32.cpp).
#include <cerrno>

#include "cli/common/system.h"
#include "cli/language/translate.h"
#include "cli/stream/output_file.h"
#include "cli/stream/pipe.h"
#include "cli/stream/same_file.h"

namespace quorvel::cli {

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::OpenStandardOutput(std::string* error) {
  if (IsTerminal(stdout)) {
    *error = Tr("standard output is a terminal; redirect it to a file or a pipe");
    return false;
  }
  stream_ = stdout;
  isStdout_ = true;
  WidenPipe(fileno(stdout));
  // setvbuf has to come before any other operation on the stream, so nothing may be printed to
  // stdout earlier.
  std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
  return true;
}

std::string TemporaryNameFor(const std::string& target, long nameMax) {
  static constexpr char kSuffix[] = ".quorvel-XXXXXX";
  const std::string name = BaseName(target);
  const std::string folder = target.substr(0, target.size() - name.size());
  // Takes off the leading dot and the 15-byte suffix: a limit of 255 leaves 239 units for NAME. A
  // tiny limit still asks for 1, as a negative room would turn into a huge size_t.
  const long room = nameMax - 1 - long(sizeof(kSuffix) - 1);
  return folder + "." + name.substr(0, FileNamePrefixBytes(name, size_t(room > 1 ? room : 1))) +
         kSuffix;
}

bool NameFits(const std::string& target, long nameMax) {
  const std::string name = BaseName(target);
  return FileNamePrefixBytes(name, size_t(nameMax)) == name.size();
}

int FlushWriteError(std::FILE* stream) {
  if (std::fflush(stream) == 0 && !std::ferror(stream)) return 0;
  return errno != 0 ? errno : EIO;
}

bool OutputFile::Commit(std::string* error) {
  if (byProgram_) {
    // Only a device or a pipe is still open here; closing it lets a pipe's reader see the end.
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    return CommitProgramFile(error);
  }
  if (stream_ == nullptr) {
    *error = Tr("the output is not open");
    return false;
  }
  // Cleared so that an error left by an unrelated call is not taken for the flush's; a set error
  // flag without an errno then gives EIO.
  errno = 0;
  const int err = FlushWriteError(stream_);
  const bool flushed = err == 0;
  if (isStdout_) {
    // Standard output stays open: the report may follow.
    stream_ = nullptr;
    if (!flushed) *error = WriteErrorMessage(err);
    return flushed;
  }
  return FinishFile(flushed, err, error);
}

bool OutputFile::OpenForProgram(const std::string& path, std::string* error) {
  if (path == "-" || WritesToStandardOutput(path)) {
    *error = Tr("%1$s: a container is written to a file, not to standard output", path);
    return false;
  }
  if (!Open(path, error)) return false;
  // Set after Open, whose Discard on POSIX clears it.
  byProgram_ = true;
  if (direct_ && HoldsDirectOutput()) return true;
  // Has to precede fclose: on Windows, closing a file still marked for deletion removes it.
  HandOverTemporary();
  std::fclose(stream_);
  stream_ = nullptr;
  return true;
}

}  // namespace quorvel::cli
