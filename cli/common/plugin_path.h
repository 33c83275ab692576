// Where the command-line tools find the plug-in by default.
#pragma once

#include <string>

namespace quorvel::cli {

// libquorvel.so in the folder of the running executable (from /proc/self/exe);
// just "libquorvel.so" if that folder cannot be found.
std::string DefaultPluginPath();

}  // namespace quorvel::cli
