// What a command says on standard error when it stops. `command` names it in
// every line: "quorvel", "quorvel compare", "make_test_clip".
#pragma once

#include <string>
#include <string_view>

namespace quorvel::cli {

// "<command>: <message>". Returns kExitFailed.
int Fail(std::string_view command, const std::string& message);

// A bad command line: the message, then "Try '<command> --help'.". Returns
// kExitUsage.
int FailUsage(std::string_view command, const std::string& message);

}  // namespace quorvel::cli
