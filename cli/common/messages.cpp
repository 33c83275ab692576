/*
 * Builds each line whole before handing it to WriteText. FailUsage prints through Fail but drops
 * its status and returns kExitUsage instead.
 */
#include "cli/common/messages.h"

#include "cli/common/exit_codes.h"
#include "cli/common/system.h"
#include "cli/language/translate.h"

namespace quorvel::cli {

int Fail(std::string_view command, const std::string& message) {
  WriteText(stderr, std::string(command) + ": " + message + "\n");
  return kExitFailed;
}

int FailUsage(std::string_view command, const std::string& message) {
  Fail(command, message);
  WriteText(stderr, Tr("Try '%1$s --help'.", command) + "\n");
  return kExitUsage;
}

}  // namespace quorvel::cli
