// Programs the commands run (ffmpeg and ffprobe): started with their
// arguments as separate words, never through a shell, so that no file name is
// ever read as a command; one standard stream joined to this process by a
// pipe; their standard error kept (its last few KiB) for messages, and never
// shown on the terminal. A child is killed and waited for when its object
// goes, on every way out of a run.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::cli {

// The end of what a child writes on standard error (its last few KiB),
// added to by a reader thread while the run goes on.
class ErrorTail {
 public:
  void Append(const char* bytes, size_t n);
  std::string Text() const;

 private:
  mutable std::mutex lock_;
  std::string text_;
};

class ChildProcess {
 public:
  enum class Pipe {
    kItsOutput,  // Stream() reads what it writes to its standard output
    kItsInput,   // Stream() writes to its standard input
  };
  ChildProcess();
  ~ChildProcess();  // Kill()
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Runs `program` (a path, or a name looked up on PATH) with `args` after
  // its own name. False with a message, and *notFound set when the program
  // is not there.
  bool Start(const std::string& program, const std::vector<std::string>& args, Pipe pipe,
             bool* notFound, std::string* error);
  std::FILE* Stream() const { return stream_; }

  // Closes this end of the pipe and waits for the program to end: true when
  // it ended by itself with status 0.
  bool Finish();
  // Kills the program if it still runs, and waits for it.
  void Kill();
  // The end of what it wrote on standard error, once it has ended.
  std::string ErrorOutput() const;

 private:
  // Closes this end of the pipe, then waits for the program (killed first
  // when `killIt`) and its error reader: true when it ended by itself with
  // status 0.
  bool Wait(bool killIt);

  struct System;  // the platform's handles
  std::unique_ptr<System> system_;
  std::FILE* stream_ = nullptr;
  ErrorTail errors_;
};

// Kills every child still running and waits for them; safe in a signal
// handler, where it comes before the temporary files they write are removed.
void KillChildrenFromSignal();

// Runs a program to its end, its standard output into *output. False with
// its reason (the last line of its standard error, or how it ended).
bool RunForOutput(const std::string& program, const std::vector<std::string>& args,
                  std::string* output, bool* notFound, std::string* error);

// Starts `body` on a thread of its own. False with the reason ("out of
// memory") when the system has none to give: no room for its stack under a
// memory limit, or too many threads.
bool StartThread(std::thread* thread, const std::function<void()>& body, std::string* reason);

// The last line of a program's standard error, for a message: without the
// "[demuxer @ 0x...] " ffmpeg puts before some, cut to 200 bytes.
std::string LastErrorLine(const std::string& stderrText);

// The command line Windows programs split back into `args` (the rules of
// the C runtime's argument parsing): each word quoted when it holds a space,
// a tab or a quote, or is empty, with backslashes doubled only where they
// come before a quote.
std::wstring WindowsCommandLine(const std::vector<std::wstring>& args);

}  // namespace quorvel::cli
