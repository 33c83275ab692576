/*
 * Prints a command's closing words and turns each way of stopping into an exit status, with both
 * usage functions reporting their failures through Fail.
 */
#include "cli/common/messages.h"

#include <cerrno>
#include <cstdio>

#include "cli/common/exit_codes.h"
#include "cli/common/system.h"
#include "cli/language/translate.h"
#include "cli/stream/output_file.h"

namespace quorvel::cli {

int Fail(std::string_view command, const std::string& message) {
  WriteText(stderr, std::string(command) + ": " + message + "\n");
  return kExitFailed;
}

int FailUsage(std::string_view command, const std::string& message) {
  // Fail's status is dropped: a bad command line ends with kExitUsage.
  Fail(command, message);
  WriteText(stderr, Tr("Try '%1$s --help'.", command) + "\n");
  return kExitUsage;
}

int WriteUsage(std::string_view command, std::string_view usage) {
  errno = 0;
  WriteText(stdout, usage);
  if (const int err = FlushWriteError(stdout); err != 0)
    return Fail(command, WriteErrorMessage(err));
  return kExitOk;
}

}  // namespace quorvel::cli
