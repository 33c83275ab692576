/*
 * Writes a command's output so that a regular file appears under its name only when complete. Open
 * picks standard output, a device or pipe written directly, or a temporary file beside the target;
 * Commit flushes, closes and renames that file into place. Without a successful Commit, Discard,
 * which the destructor also calls, removes it. The temporary path is mirrored in globals for the
 * signal handler, which has room for one such file at a time.
 */
#include "cli/stream/output_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cli/stream/pipe.h"

namespace quorvel::cli {

namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;

// The temporary file of the run, removed if a signal ends it.
char gTempPath[PATH_MAX + 64];
volatile sig_atomic_t gTempActive = 0;

// Restores the default action and raises the signal again, so the process still dies of it and its
// parent sees that. Calls only functions allowed in a signal handler.
void RemoveTempAndDie(int sig) {
  if (gTempActive) unlink(gTempPath);
  signal(sig, SIG_DFL);
  raise(sig);
}

void WatchTemp(const std::string& path) {
  // The last byte is never written and stays zero, which keeps the path terminated. The flag is
  // set after the copy, so the handler does not take a half-copied path.
  std::strncpy(gTempPath, path.c_str(), sizeof(gTempPath) - 1);
  gTempActive = 1;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action = {};
    action.sa_handler = RemoveTempAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

void UnwatchTemp() { gTempActive = 0; }

}  // namespace

std::string WriteErrorMessage(int err) {
  if (err == EPIPE) return "the output was closed before the end (broken pipe)";
  return std::string("cannot write the output: ") + std::strerror(err);
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string* error) {
  path_ = path;
  if (path == "-") {
    if (isatty(STDOUT_FILENO) == 1) {
      *error = "standard output is a terminal; redirect it to a file or a pipe";
      return false;
    }
    stream_ = stdout;
    isStdout_ = true;
    WidenPipe(STDOUT_FILENO);
    std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
    return true;
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      *error = path + " is a directory";
      return false;
    }
    // A device or a named pipe: nothing to replace, write it directly.
    stream_ = std::fopen(path.c_str(), "wb");
    if (stream_ == nullptr) {
      *error = "cannot open " + path + " for writing: " + std::strerror(errno);
      return false;
    }
    WidenPipe(fileno(stream_));
    std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
    return true;
  }
  // Replace the file a symbolic link names, not the link.
  std::string target = path;
  char resolved[PATH_MAX];
  // Fails when nothing is there yet, and the path is then used as given.
  if (realpath(path.c_str(), resolved) != nullptr) target = resolved;
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // For "out/a.y4m" this is "out/.a.y4m.quorvel-XXXXXX", the X's filled in by mkstemp. Being in
  // the target's folder keeps the later rename within one file system.
  std::string temp = dir + "." + base + ".quorvel-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    *error = "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; give it the mode a new file would get.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives the
  // file mode 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    *error = std::string("cannot open the temporary file: ") + std::strerror(errno);
    // Neither stream_ nor temp_ is set yet, so Discard would not clean up here.
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
  temp_ = temp;
  path_ = target;
  WatchTemp(temp_);
  return true;
}

bool OutputFile::Commit(std::string* error) {
  if (stream_ == nullptr) {
    *error = "the output is not open";
    return false;
  }
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
  // Saved before fclose can overwrite it; the first failure is the one reported.
  const int err = errno;
  if (isStdout_) {
    stream_ = nullptr;
    if (!flushed) *error = WriteErrorMessage(err);
    return flushed;
  }
  const bool closed = std::fclose(stream_) == 0;
  const int closeErr = errno;
  stream_ = nullptr;
  if (!flushed || !closed) {
    *error = WriteErrorMessage(!flushed ? err : closeErr);
    Discard();
    return false;
  }
  if (!temp_.empty()) {
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
      *error = "cannot rename the finished output to " + path_ + ": " + std::strerror(errno);
      Discard();
      return false;
    }
    // Only after the rename, so a signal before it still removes the temporary file. Clearing
    // temp_ then leaves Discard nothing to delete.
    UnwatchTemp();
    temp_.clear();
  }
  return true;
}

void OutputFile::Discard() {
  if (stream_ != nullptr && !isStdout_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    UnwatchTemp();
    temp_.clear();
  }
}

}  // namespace quorvel::cli
