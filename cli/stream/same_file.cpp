#include "cli/stream/same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "cli/stream/output_file.h"

namespace quorvel::cli {
namespace {

// A file by device and inode; an output still to be made by its folder's
// device and inode and its name there.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;
  bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino && name == o.name; }
};

std::optional<FileId> IdOfStat(const struct stat& st) {
  if (S_ISCHR(st.st_mode)) return std::nullopt;
  return FileId{st.st_dev, st.st_ino, ""};
}

std::optional<FileId> IdOf(const std::string& path, bool output) {
  struct stat st;
  if (path == "-") {
    if (fstat(output ? STDOUT_FILENO : STDIN_FILENO, &st) != 0) return std::nullopt;
    return IdOfStat(st);
  }
  if (stat(path.c_str(), &st) == 0) return IdOfStat(st);
  if (!output) return std::nullopt;  // an input that is not there fails on its own
  std::string target, error;
  if (!ResolveLinks(path, &target, &error)) return std::nullopt;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  if (stat(folder.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino, target.substr(slash == std::string::npos ? 0 : slash + 1)};
}

std::string Describe(const NamedFile& f, bool output) {
  if (f.path == "-") return f.role + " (" + (output ? "standard output" : "standard input") + ")";
  return f.role + " " + f.path;
}

}  // namespace

bool CheckFilesDistinct(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs,
                        std::string* error) {
  std::vector<std::optional<FileId>> inIds, outIds;
  for (const NamedFile& f : inputs) inIds.push_back(IdOf(f.path, false));
  for (const NamedFile& f : outputs) outIds.push_back(IdOf(f.path, true));
  for (size_t o = 0; o < outputs.size(); ++o) {
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (inIds[i] && outIds[o] && *inIds[i] == *outIds[o]) {
        *error = Describe(outputs[o], true) + " is the same file as " + Describe(inputs[i], false) +
                 "; writing it would destroy what is read: choose another output";
        return false;
      }
    }
    for (size_t p = 0; p < o; ++p) {
      const bool bothStdout = outputs[p].path == "-" && outputs[o].path == "-";
      if (bothStdout || (outIds[p] && outIds[o] && *outIds[p] == *outIds[o])) {
        *error = Describe(outputs[p], true) + " and " + Describe(outputs[o], true) +
                 " are the same file: give each output its own";
        return false;
      }
    }
  }
  return true;
}

bool WritesToStandardOutput(const std::string& path) {
  if (path == "-") return true;
  struct stat out, st;
  if (fstat(STDOUT_FILENO, &out) != 0 || stat(path.c_str(), &st) != 0) return false;
  if (S_ISCHR(st.st_mode) && isatty(STDOUT_FILENO) != 1) return false;  // /dev/null and such
  return st.st_dev == out.st_dev && st.st_ino == out.st_ino;
}

}  // namespace quorvel::cli
