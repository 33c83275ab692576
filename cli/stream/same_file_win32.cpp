// Windows: files are told apart by their names as given, and "-" is standard
// output; the device-and-inode comparison is the POSIX build's (same_file.cpp).
#include "cli/stream/same_file.h"

namespace quorvel::cli {

bool CheckFilesDistinct(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs,
                        std::string* error) {
  for (size_t o = 0; o < outputs.size(); ++o) {
    for (const NamedFile& in : inputs) {
      if (in.path != "-" && in.path == outputs[o].path) {
        *error = outputs[o].role + " " + outputs[o].path + " is the same file as " + in.role + " " +
                 in.path + "; writing it would destroy what is read: choose another output";
        return false;
      }
    }
    for (size_t p = 0; p < o; ++p) {
      if (outputs[p].path == outputs[o].path) {
        *error = outputs[p].role + " and " + outputs[o].role + " " + outputs[o].path +
                 " are the same file: give each output its own";
        return false;
      }
    }
  }
  return true;
}

bool WritesToStandardOutput(const std::string& path) { return path == "-"; }

}  // namespace quorvel::cli
