/*
 * Answers the tools' questions to the system with POSIX and C library calls, passing paths and
 * text on as plain bytes; ProgramFolder builds on ProgramFile, which asks /proc.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "cli/common/system.h"

namespace quorvel::cli {

void StartProcess(int*, char***) {}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to nothing counts as missing.
  if (stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void WriteText(std::FILE* stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

std::string UserLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable set to nothing is passed over: an empty LC_ALL with LANG=ja_JP.UTF-8 gives
    // ja_JP.UTF-8.
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

std::string ProgramFile() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  // readlink writes no closing zero, so n gives the length; a failure (-1) gives "".
  return n <= 0 ? "" : std::string(exe, static_cast<size_t>(n));
}

std::string ProgramFolder() {
  const std::string path = ProgramFile();
  const size_t slash = path.rfind('/');
  // The slash stays, so a file name can be appended directly: /opt/q/tool gives /opt/q/.
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

size_t FileNamePrefixBytes(const std::string& name, size_t units) {
  return name.size() < units ? name.size() : units;
}

}  // namespace quorvel::cli
