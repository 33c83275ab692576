// What the command-line tools need from the operating system, in one place:
// one implementation for POSIX systems, one for Windows. Paths and text are
// UTF-8 everywhere in the tools; on Windows they become UTF-16 only here.
#pragma once

#include <cstdio>
#include <string>

namespace quorvel::cli {

// Call first in main. On Windows: replaces argv with the command line in
// UTF-8 (from the wide command line, so any file name survives), puts standard
// input, output and error into binary mode (no CRLF translation, the same
// bytes as on Linux), and makes a console show UTF-8 text. Elsewhere nothing.
void StartProcess(int* argc, char*** argv);

// fopen for a UTF-8 path.
std::FILE* OpenFile(const std::string& path, const char* mode);

enum class PathKind { kMissing, kFile, kDirectory, kOther };
// What `path` names, following symbolic links; kOther is a device or a pipe.
PathKind KindOfPath(const std::string& path);

// Whether the stream is an interactive terminal (on Windows a console, not
// the NUL device that the C runtime also counts as one).
bool IsTerminal(std::FILE* stream);

// The folder of the running program with its trailing separator, or "" when
// it cannot be found.
std::string ProgramFolder();

// The last component of a path (after the last '/', or on Windows '\' or ':').
std::string BaseName(const std::string& path);

}  // namespace quorvel::cli
