/*
 * Refuses a set of files in which writing one output would overwrite an input or another output.
 * The identities of all paths are taken first; then each output is compared with the inputs and
 * with the outputs before it, so a pair is tested once and the first clash found becomes the
 * message.
 */
#include "cli/stream/same_file.h"

#include <optional>

#include "cli/language/translate.h"
#include "cli/stream/file_identity.h"

namespace quorvel::cli {
namespace {

// A missing identity matches nothing, not even another missing one.
bool Same(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
  return a && b && SameFile(*a, *b);
}

std::string Describe(const NamedFile& f, bool output) {
  if (f.path == "-")
    return f.role + " (" + (output ? Tr("standard output") : Tr("standard input")) + ")";
  return f.role + " " + f.path;
}

}  // namespace

bool CheckFilesDistinct(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs,
                        std::string* error) {
  std::vector<std::optional<FileIdentity>> inIds, outIds;
  for (const NamedFile& f : inputs) inIds.push_back(IdentityOf(f.path, false));
  for (const NamedFile& f : outputs) outIds.push_back(IdentityOf(f.path, true));
  for (size_t o = 0; o < outputs.size(); ++o) {
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (Same(inIds[i], outIds[o])) {
        *error = Tr(
            "%1$s is the same file as %2$s; writing it would destroy what is read: choose another "
            "output",
            Describe(outputs[o], true), Describe(inputs[i], false));
        return false;
      }
    }
    for (size_t p = 0; p < o; ++p) {
      // Two outputs to "-" clash by name, even where Same has no identities to compare.
      const bool bothStdout = outputs[p].path == "-" && outputs[o].path == "-";
      if (bothStdout || Same(outIds[p], outIds[o])) {
        *error = Tr("%1$s and %2$s are the same file: give each output its own",
                    Describe(outputs[p], true), Describe(outputs[o], true));
        return false;
      }
    }
  }
  return true;
}

}  // namespace quorvel::cli
