// Exit statuses of every command (quorvel, quorvel compare, make_test_clip).
#pragma once

namespace quorvel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // bad input, unloadable plug-in, write error
inline constexpr int kExitUsage = 2;   // bad command line

}  // namespace quorvel::cli
