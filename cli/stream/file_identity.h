// What tells one file from another on this system, for the same-file checks
// (same_file.h): one implementation for POSIX systems, one for Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::cli {

// A file by its volume and its number there (POSIX: device and inode;
// Windows: volume serial number and file ID). An output still to be made is
// its folder's identity and its name in that folder.
struct FileIdentity {
  uint64_t volume = 0;
  bool volumeKnown = true;  // false: a handle whose volume the system does not say
  uint64_t fileHigh = 0, fileLow = 0;
  std::string name;  // only for an output still to be made
};

// The file `path` is ("-": standard input, or standard output for an output);
// nothing for what is not a file (a terminal, a pipe, a device such as the
// null device), nor for an input that is not there (that fails on its own).
std::optional<FileIdentity> IdentityOf(const std::string& path, bool output);

// Whether two identities are one file; names compared as the system compares
// them.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace quorvel::cli
