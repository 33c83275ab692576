// Where a command writes its outputs. The user's files come first:
// - a regular file is written under a temporary name in its target's folder
//   (the name shortened to fit the folder's limit) and renamed over the target
//   only when the caller commits, so a failed or interrupted run leaves any
//   earlier file in place and no half-written file behind;
// - a replaced file keeps its mode, and its owner and group where the system
//   allows (on Windows: its hidden, system, not-indexed and temporary
//   attributes); a file that is read-only (no write permission bit or the
//   read-only attribute, or not writable by the user) is not replaced;
// - a symbolic link is written through: its target is replaced, or created
//   when the link dangles (on Windows the link itself is replaced);
// - "-" is standard output, and so is another name of the file standard
//   output goes to; an existing device or pipe is written directly.
// The signals that end a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU,
// a timer's, a user's) remove the temporary files before the process ends
// (a signal ignored at start stays ignored, as under nohup);
// SIGXFSZ is ignored, so a file-size limit is a write error like a full disk.
// Writes go through a large buffer.
#pragma once

#include <cstdio>
#include <string>

#include "cli/language/translate.h"

namespace quorvel::cli {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // discards the output unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the output for writing; false with a message when it cannot be
  // written (a folder, a read-only file, a folder where no file can be made).
  bool Open(const std::string& path, std::string* error);
  std::FILE* Stream() const { return stream_; }
  // As Open, for a file another program writes (ffmpeg): the program writes
  // ProgramPath(), the temporary file (or the output itself when that is a
  // device or a pipe); Commit then gives it the output's name as for any
  // output. This process writes nothing: its stream of a temporary file is
  // closed at once; that of a device or a pipe as HoldsDirectOutput says.
  // Standard output is refused.
  bool OpenForProgram(const std::string& path, std::string* error);
  const std::string& ProgramPath() const { return temp_.empty() ? given_ : temp_; }
  // Whether the output is written to a temporary file beside it, not
  // directly (a device, a pipe, standard output).
  bool WritesAside() const { return !temp_.empty(); }
  // Flushes and closes; a temporary file then takes the output's name.
  bool Commit(std::string* error);
  // Closes and removes the temporary file, if any: an earlier file stays.
  void Discard();

  // Whether Open found a file that Commit would replace.
  bool ReplacesAFile() const { return replaces_; }
  bool IsStandardOutput() const { return isStdout_; }
  // For messages: the path as given, or "standard output".
  std::string Name() const {
    return isStdout_ ? Tr("standard output") : given_.empty() ? path_ : given_;
  }
  // What a failed run did to this output, for messages: "out.y4m was left as
  // it was", "no file was made at out.y4m"; "" when written directly or not
  // known. Call after Discard.
  std::string LeftAsItWas() const {
    if (isStdout_ || direct_ || given_.empty()) return "";
    return replaces_ ? Tr("%1$s was left as it was", given_)
                     : Tr("no file was made at %1$s", given_);
  }

 private:
  static constexpr size_t kBufferBytes = size_t{1} << 20;

  // "-": standard output, which stays open after Commit.
  bool OpenStandardOutput(std::string* error);
  // The system's own steps that finish a file once its buffer is flushed
  // (`flushed`, else `err` says why not): closed, then renamed into place.
  bool FinishFile(bool flushed, int err, std::string* error);
  // The system's own step before the temporary file is closed for the
  // program that writes it (Windows: the mark that deletes it on close cleared).
  void HandOverTemporary();
  // Whether this process holds a device or a pipe open while the program
  // writes it, until Commit or Discard. POSIX: yes, as a pipe's reader sees
  // the end of the stream once no writer holds it, and would be gone before
  // the program opens it. Windows: no, as opening a named pipe takes one of
  // its instances, which the program needs.
  static bool HoldsDirectOutput();
  bool CommitProgramFile(std::string* error);
  bool RenameIntoPlace(std::string* error);

  std::FILE* stream_ = nullptr;
  std::string given_, path_, temp_;  // as given, the name replaced, the temporary file
  bool isStdout_ = false, replaces_ = false, direct_ = false, byProgram_ = false;
  unsigned long keptAttributes_ = 0;  // Windows: what the replaced file passes on
  int slot_ = -1;                     // the temporary file's place in the signal handler's list
};

// Why the last write failed, for messages ("the output was closed" for a
// closed pipe).
std::string WriteErrorMessage(int err);

// Flushes `stream`: 0 when it and every write before it went well, else the
// error (errno, or EIO where none is left). A write longer than the stream's
// buffer goes out at once, and when it fails there is nothing left for the
// flush to fail on: the stream's error flag tells. Set errno to 0 before the
// writes it is to judge.
int FlushWriteError(std::FILE* stream);

// The path a write to `path` lands on: symbolic links followed one by one
// (relative targets against the link's folder), to the first name that is not
// a link, whether or not that exists. False with a message on a loop.
bool ResolveLinks(const std::string& path, std::string* target, std::string* error);

// The temporary name beside `target` used while writing it: ".NAME.quorvel-XXXXXX"
// (the X's for mkstemp, or on Windows random letters), NAME cut so that the
// whole fits in `nameMax` of the units file systems limit names in (bytes; on
// Windows UTF-16 units, FileNamePrefixBytes in cli/common/system.h).
std::string TemporaryNameFor(const std::string& target, long nameMax);

// Whether the last name of `target` fits in `nameMax` of those units: one
// longer is refused when the output is opened, before the run, since the
// rename into place would fail at its end.
bool NameFits(const std::string& target, long nameMax);

}  // namespace quorvel::cli
