// The files a command reads and writes, told apart by what they are, not by
// their names (file_identity.h). On POSIX systems by device and inode: "a.y4m",
// "./a.y4m", a symbolic link to it and a hard link to it are one file. On
// Windows by volume and file ID: "A.Y4M", ".\a.y4m", its 8.3 short name, a
// second drive letter for its folder, a "\\?\" path and "a.y4m." are one file.
// Standard input and output are the files they are, when they are files. An
// output that does not exist yet is its folder and its name there (after
// symbolic links; on Windows the name's long form, compared regardless of
// case). Terminals, pipes and devices (/dev/null, NUL) are never the same file
// as anything, but two outputs to "-" are.
#pragma once

#include <string>
#include <vector>

namespace quorvel::cli {

struct NamedFile {
  std::string role;  // how the messages call it: "the input", "--png", ...
  std::string path;  // "-": standard input for an input, standard output for an output
};

// False with a message when an output is the same file as an input or as
// another output: run before anything is read or written.
bool CheckFilesDistinct(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs,
                        std::string* error);

// Whether writing to `path` writes to standard output: "-", or another name of
// the file or pipe standard output is (such as /dev/stdout).
bool WritesToStandardOutput(const std::string& path);

}  // namespace quorvel::cli
