// POSIX: posix_spawnp with the argument words as they are; standard error
// drained by a thread, so that a program with much to say never blocks on it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/language/error_text.h"
#include "cli/language/translate.h"
#include "cli/media/child_process.h"

// Passed to posix_spawnp so that the child gets this process's environment; POSIX leaves the
// declaration to the program.
extern char** environ;

namespace quorvel::cli {
namespace {

// The children running, for a signal handler. A slot is filled before it is
// marked active and marked inactive before it is reused.
constexpr int kChildSlots = 8;
// Zero marks a free slot. The type is one that a signal handler can read whole while the program
// is changing it.
volatile sig_atomic_t gChildPids[kChildSlots];

int WatchChild(pid_t pid) {
  for (int i = 0; i < kChildSlots; ++i) {
    if (gChildPids[i] != 0) continue;
    gChildPids[i] = pid;
    return i;
  }
  // Every slot is taken; Reap then has none to clear.
  return -1;
}

}  // namespace

void KillChildrenFromSignal() {
  for (int i = 0; i < kChildSlots; ++i) {
    const pid_t pid = gChildPids[i];
    if (pid == 0) continue;
    // kill and waitpid are both allowed in a signal handler. The wait makes sure the child is gone
    // before the handler goes on.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

struct ChildProcess::System {
  pid_t pid = -1;
  int slot = -1;
  int errorFd = -1;
  std::thread errorReader;

  void ReadErrors(ErrorTail* tail) {
    char buffer[4096];
    ssize_t n;
    // Zero is the end of the pipe, reached when its last writing end is closed. An interrupted
    // read is tried again.
    while ((n = read(errorFd, buffer, sizeof(buffer))) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      tail->Append(buffer, size_t(n));
    }
  }

  // Waits for the program (killed first when `kill`); its status.
  int Reap(bool killIt) {
    int status = -1;
    // Keeps -1 away from kill, which would take it as every process it may signal. As pid is set
    // back to -1 below, a second call, such as the destructor's after Finish, waits for nothing.
    if (pid > 0) {
      if (killIt) kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      // Once waited for, the number may be given to another process, so it must leave the table.
      if (slot >= 0) gChildPids[slot] = 0;
      pid = -1;
    }
    // Joined before the close, because the thread reads from errorFd until the pipe ends.
    if (errorReader.joinable()) errorReader.join();
    if (errorFd >= 0) close(errorFd);
    errorFd = -1;
    return status;
  }
};

ChildProcess::ChildProcess() : system_(std::make_unique<System>()) {}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         Pipe pipe, bool* notFound, std::string* error) {
  *notFound = false;
  int data[2], errors[2];
  if (pipe2(data, O_CLOEXEC) != 0) {
    *error = Tr("cannot make a pipe: %1$s", ErrorText(errno));
    return false;
  }
  if (pipe2(errors, O_CLOEXEC) != 0) {
    *error = Tr("cannot make a pipe: %1$s", ErrorText(errno));
    close(data[0]);
    close(data[1]);
    return false;
  }
  const bool readsOutput = pipe == Pipe::kItsOutput;
  const int childEnd = readsOutput ? data[1] : data[0];
  const int ourEnd = readsOutput ? data[0] : data[1];
  // Allocated before the error reader starts: once it runs, nothing may
  // throw until the child holds the pipe's other end.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The error reader first, so that a thread the system cannot give (short
  // of memory) costs no program started: it ends when its pipe closes.
  system_->errorFd = errors[0];
  std::string reason;
  if (!StartThread(
          &system_->errorReader, [s = system_.get(), tail = &errors_] { s->ReadErrors(tail); },
          &reason)) {
    close(data[0]);
    close(data[1]);
    close(errors[1]);
    system_->Reap(false);
    *error = Tr("cannot run %1$s: %2$s", program, reason);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The terminal is never the program's: it reads /dev/null or the pipe, and
  // writes the pipe or its error pipe.
  if (readsOutput) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, childEnd, readsOutput ? 1 : 0);
  if (!readsOutput) posix_spawn_file_actions_adddup2(&actions, errors[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  // A broken pipe ends the program as it would in a shell's pipeline.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Where this process ignores SIGINT (a job a script started with "&"),
  // the program runs in a process group of its own, out of reach of a
  // Ctrl-C to this one's group: ffmpeg catches SIGINT whatever it
  // inherits, and ended alone it would pass for a file cut short while the
  // run went on. Otherwise it stays in this group, so that a signal to the
  // group (a Ctrl-C, a kill of the job) ends it with this process.
  struct sigaction interrupt = {};
  const bool ignoresInterrupt =
      sigaction(SIGINT, nullptr, &interrupt) == 0 && interrupt.sa_handler == SIG_IGN;
  if (ignoresInterrupt) posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(
      &attributes,
      static_cast<short>(POSIX_SPAWN_SETSIGDEF | (ignoresInterrupt ? POSIX_SPAWN_SETPGROUP : 0)));
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(childEnd);
  close(errors[1]);
  if (err != 0) {
    close(ourEnd);
    system_->Reap(false);
    *notFound = err == ENOENT || err == ENOTDIR;
    *error = Tr("cannot run %1$s: %2$s", program, ErrorText(err));
    return false;
  }
  system_->pid = pid;
  system_->slot = WatchChild(pid);
  stream_ = fdopen(ourEnd, readsOutput ? "rb" : "wb");
  if (stream_ == nullptr) {
    close(ourEnd);
    *error = Tr("cannot open a pipe: %1$s", ErrorText(errno));
    Kill();
    return false;
  }
  return true;
}

bool ChildProcess::Wait(bool killIt) {
  // Closed before waiting: a child reading its input needs to see the end of it, or both sides
  // would wait for each other.
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  const int status = system_->Reap(killIt);
  // A program ended by a signal did not exit by itself, so it counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quorvel::cli
