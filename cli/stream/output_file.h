// Where a command writes its stream. A regular file is written under a
// temporary name in its own folder and renamed over the output only when the
// run succeeds, so a failed or interrupted run never leaves a half-written file
// in its place; "-" is standard output; an existing device or pipe is written
// directly. Writes go through a large buffer.
#pragma once

#include <cstdio>
#include <string>

namespace quorvel::cli {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // discards the output unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(const std::string& path, std::string* error);
  std::FILE* Stream() const { return stream_; }
  // Flushes and closes; a temporary file then takes the output's name.
  bool Commit(std::string* error);
  // Closes and removes the temporary file, if any.
  void Discard();

 private:
  std::FILE* stream_ = nullptr;
  std::string path_, temp_;
  bool isStdout_ = false;
};

// Why the last write failed, for messages ("the output was closed" for a
// closed pipe).
std::string WriteErrorMessage(int err);

}  // namespace quorvel::cli
