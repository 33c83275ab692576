// POSIX: device and inode. A name is what its symbolic links lead to, and
// names are compared byte for byte.
#include <sys/stat.h>
#include <unistd.h>

#include "cli/stream/file_identity.h"
#include "cli/stream/output_file.h"
#include "cli/stream/same_file.h"

namespace quorvel::cli {
namespace {

// Character devices (/dev/null, a terminal) are never a file.
std::optional<FileIdentity> IdentityOfStat(const struct stat& st) {
  if (S_ISCHR(st.st_mode)) return std::nullopt;
  FileIdentity id;
  id.volume = uint64_t(st.st_dev);
  id.fileLow = uint64_t(st.st_ino);
  return id;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path, bool output) {
  struct stat st;
  if (path == "-") {
    if (fstat(output ? STDOUT_FILENO : STDIN_FILENO, &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
  }
  if (stat(path.c_str(), &st) == 0) return IdentityOfStat(st);
  if (!output) return std::nullopt;
  std::string target, error;
  if (!ResolveLinks(path, &target, &error)) return std::nullopt;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  if (stat(folder.c_str(), &st) != 0) return std::nullopt;
  std::optional<FileIdentity> id = IdentityOfStat(st);
  if (id) id->name = target.substr(slash == std::string::npos ? 0 : slash + 1);
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.fileHigh == b.fileHigh && a.fileLow == b.fileLow &&
         a.name == b.name;
}

bool WritesToStandardOutput(const std::string& path) {
  if (path == "-") return true;
  struct stat out, st;
  if (fstat(STDOUT_FILENO, &out) != 0 || stat(path.c_str(), &st) != 0) return false;
  if (S_ISCHR(st.st_mode) && isatty(STDOUT_FILENO) != 1) return false;  // /dev/null and such
  return st.st_dev == out.st_dev && st.st_ino == out.st_ino;
}

}  // namespace quorvel::cli
