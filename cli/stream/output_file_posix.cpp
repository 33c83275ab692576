#include "cli/stream/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/language/error_text.h"
#include "cli/language/translate.h"
#include "cli/media/child_process.h"
#include "cli/stream/pipe.h"
#include "cli/stream/same_file.h"

namespace quorvel::cli {

namespace {

// The temporary files of the run (a command writes a few at once), removed
// if a signal ends it. A slot is filled before it is marked active and marked
// inactive before it is reused, so the handler only sees whole paths.
constexpr int kTempSlots = 8;
char gTempPaths[kTempSlots][PATH_MAX + 64];
volatile sig_atomic_t gTempActive[kTempSlots];

// ffmpeg goes first, so that it cannot make a file after its name is removed.
void RemoveTempsAndDie(int sig) {
  KillChildrenFromSignal();
  for (int i = 0; i < kTempSlots; ++i)
    if (gTempActive[i]) unlink(gTempPaths[i]);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Once per process: the signals that end a program unless caught (an
// interrupt, a kill, a hang-up, a CPU-time limit, a timer, a user's signal)
// remove its temporary files first, unless they were ignored when the
// program started (nohup, a background job); a file-size limit becomes a
// write error (EFBIG). SIGKILL cannot be caught.
void WatchSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  static constexpr int kEnding[] = {
      SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGIO
      SIGIO,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
  };
  for (int sig : kEnding) {
    struct sigaction old = {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = RemoveTempsAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
}

int WatchTemp(const std::string& path) {
  if (path.size() >= sizeof(gTempPaths[0])) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    if (gTempActive[i]) continue;
    std::memcpy(gTempPaths[i], path.c_str(), path.size() + 1);
    gTempActive[i] = 1;
    return i;
  }
  return -1;
}

void UnwatchTemp(int slot) {
  if (slot >= 0) gTempActive[slot] = 0;
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Gives the new file the mode, owner and group of the file it replaces. Owner
// and group are kept where the system allows (root, or a group the user is
// in); the mode goes on last, as a change of owner can clear set-id bits.
void CopyOwnerAndMode(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0)
    (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  fchmod(fd, old.st_mode & 07777);
}

}  // namespace

std::string WriteErrorMessage(int err) {
  if (err == EPIPE) return Tr("the output was closed before the end (broken pipe)");
  return Tr("cannot write the output: %1$s", ErrorText(err));
}

bool ResolveLinks(const std::string& path, std::string* target, std::string* error) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = p;
      return true;
    }
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t n = readlink(p.c_str(), link.data(), link.size());
    if (n <= 0 || size_t(n) >= link.size()) {
      *error = Tr("cannot follow the symbolic link %1$s: %2$s", p,
                  ErrorText(n < 0 ? errno : ENAMETOOLONG));
      return false;
    }
    const std::string next(link.data(), size_t(n));
    p = next[0] == '/' ? next : Folder(p) + next;
  }
  *error = Tr("%1$s: too many levels of symbolic links", path);
  return false;
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  Discard();
  given_ = path;
  replaces_ = direct_ = isStdout_ = false;
  WatchSignals();
  // Another name of standard output (/dev/stdout) is written as "-" is: a
  // file it is redirected to is appended to or replaced as the shell set it
  // up, never replaced by a rename.
  if (path == "-" || WritesToStandardOutput(path)) return OpenStandardOutput(error);
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    *error = Tr("%1$s is a directory", path);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a named pipe: nothing to replace, write it directly.
    stream_ = std::fopen(path.c_str(), "wb");
    if (stream_ == nullptr) {
      *error = Tr("cannot open %1$s for writing: %2$s", path, ErrorText(errno));
      return false;
    }
    direct_ = true;
    WidenPipe(fileno(stream_));
    std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
    return true;
  }
  // A regular file, or none yet: through symbolic links to the name replaced.
  std::string target;
  if (!ResolveLinks(path, &target, error)) return false;
  if (exists && ((st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)) {
    *error = Tr("%1$s is read-only; it was not replaced (make it writable or choose another name)",
                path);
    return false;
  }
  const std::string folder = Folder(target);
  const long folderNameMax = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  const long nameMax = folderNameMax > 0 ? folderNameMax : NAME_MAX;
  if (!NameFits(target, nameMax)) {
    *error = Tr("cannot open %1$s for writing: %2$s", path, ErrorText(ENAMETOOLONG));
    return false;
  }
  std::string temp = TemporaryNameFor(target, nameMax);
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    *error = Tr("cannot create %1$s: %2$s (it is written beside its final name, then renamed)",
                path, ErrorText(errno));
    return false;
  }
  slot_ = WatchTemp(temp);
  temp_ = temp;
  path_ = target;
  if (exists) {
    replaces_ = true;
    CopyOwnerAndMode(fd, st);
  } else {
    // mkstemp makes the file private; give it the mode a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    *error = Tr("cannot open the temporary file: %1$s", ErrorText(errno));
    close(fd);
    Discard();
    return false;
  }
  std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
  return true;
}

void OutputFile::HandOverTemporary() {}

bool OutputFile::HoldsDirectOutput() { return true; }

// The file a program wrote, to disk before it takes the output's name.
bool OutputFile::CommitProgramFile(std::string* error) {
  byProgram_ = false;
  if (replaces_ && !temp_.empty()) {
    const int fd = open(temp_.c_str(), O_RDONLY);
    if (fd < 0 || (fsync(fd) != 0 && errno != EINVAL)) {
      *error = WriteErrorMessage(errno);
      if (fd >= 0) close(fd);
      Discard();
      return false;
    }
    close(fd);
  }
  return RenameIntoPlace(error);
}

bool OutputFile::RenameIntoPlace(std::string* error) {
  if (!temp_.empty()) {
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
      *error = Tr("cannot rename the finished output to %1$s: %2$s", path_, ErrorText(errno));
      Discard();
      return false;
    }
    UnwatchTemp(slot_);
    slot_ = -1;
    temp_.clear();
  }
  return true;
}

bool OutputFile::FinishFile(bool flushed, int err, std::string* error) {
  // A file that replaces another reaches the disk before it takes the name,
  // so that a crash leaves the old file or the new one, never an empty one.
  if (flushed && replaces_ && fsync(fileno(stream_)) != 0 && errno != EINVAL) {
    flushed = false;
    err = errno;
  }
  const bool closed = std::fclose(stream_) == 0;
  const int closeErr = errno;
  stream_ = nullptr;
  if (!flushed || !closed) {
    *error = WriteErrorMessage(!flushed ? err : closeErr);
    Discard();
    return false;
  }
  return RenameIntoPlace(error);
}

void OutputFile::Discard() {
  byProgram_ = false;
  if (stream_ != nullptr && !isStdout_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    UnwatchTemp(slot_);
    slot_ = -1;
    temp_.clear();
  }
}

}  // namespace quorvel::cli
