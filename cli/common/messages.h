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

// The usage text asked for by -h / --help, on standard output. Returns kExitOk,
// or kExitFailed after a message when it could not all be written (a full
// disk, a closed pipe).
int WriteUsage(std::string_view command, std::string_view usage);

}  // namespace quorvel::cli
