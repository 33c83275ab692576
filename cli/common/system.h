// What the command-line tools need from the operating system, in one place:
// one implementation for POSIX systems, one for Windows. Paths and text are
// UTF-8 everywhere in the tools; on Windows they become UTF-16 only here.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvel::cli {

// Call first in main. On Windows: replaces argv with the command line in
// UTF-8 (from the wide command line, so any file name survives), puts standard
// input, output and error into binary mode (no CRLF translation, the same
// bytes as on Linux). Elsewhere nothing. The console's code page is left as
// the user had it: text reaches a console through WriteText.
void StartProcess(int* argc, char*** argv);

// fopen for a UTF-8 path.
std::FILE* OpenFile(const std::string& path, const char* mode);

enum class PathKind { kMissing, kFile, kDirectory, kOther };
// What `path` names, following symbolic links; kOther is a device or a pipe.
PathKind KindOfPath(const std::string& path);

// Whether the stream is an interactive terminal (on Windows a console, not
// the NUL device that the C runtime also counts as one).
bool IsTerminal(std::FILE* stream);

// Writes UTF-8 text to standard output or error. On Windows a console gets
// it as UTF-16 (WriteConsoleW: right whatever the console's code page and
// font, and never split inside a character), anything else the UTF-8 bytes
// as on Linux, so that a file or a pipe holds the same text on both.
void WriteText(std::FILE* stream, std::string_view utf8);

// The user's locale, which the messages' language follows: on Windows "ja"
// when the user's UI language is Japanese, else "en"; elsewhere the first set
// of LC_ALL, LC_MESSAGES and LANG, or "".
std::string UserLocale();

// The running program's own file, or "" when it cannot be found.
std::string ProgramFile();

// The folder of the running program with its trailing separator, or "" when
// it cannot be found.
std::string ProgramFolder();

// The last component of a path (after the last '/', or on Windows '\' or ':').
std::string BaseName(const std::string& path);

// The length in bytes of the longest start of the UTF-8 file name `name` that
// takes at most `units` of what file systems limit names in: bytes on POSIX
// systems; on Windows UTF-16 units, cut between characters.
size_t FileNamePrefixBytes(const std::string& name, size_t units);

}  // namespace quorvel::cli
