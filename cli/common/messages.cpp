#include "cli/common/messages.h"

#include <cstdio>

#include "cli/common/exit_codes.h"

namespace quorvel::cli {

int Fail(std::string_view command, const std::string& message) {
  std::fprintf(stderr, "%.*s: %s\n", int(command.size()), command.data(), message.c_str());
  return kExitFailed;
}

int FailUsage(std::string_view command, const std::string& message) {
  Fail(command, message);
  std::fprintf(stderr, "Try '%.*s --help'.\n", int(command.size()), command.data());
  return kExitUsage;
}

}  // namespace quorvel::cli
