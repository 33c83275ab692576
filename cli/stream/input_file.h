// Where a command reads its stream: a file, or "-" for standard input. Reads
// go through a 1 MiB buffer, and a pipe is asked for a 1 MiB pipe buffer.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace quorvel::cli {

// Closes a stream the command opened itself; standard input stays open.
struct InputCloser {
  void operator()(std::FILE* f) const;
};
using InputFile = std::unique_ptr<std::FILE, InputCloser>;

// Null with a message when standard input is a terminal, or the file is a
// directory or cannot be opened.
InputFile OpenInput(const std::string& path, std::string* error);

// How messages name the input: "standard input" for "-", else the path.
std::string InputName(const std::string& path);

}  // namespace quorvel::cli
