/*
 * Finds the plug-in beside the running executable and falls back to the bare file name at each
 * step that can fail.
 */
#include "cli/common/plugin_path.h"

#include <unistd.h>

#include <climits>

namespace quorvel::cli {

std::string DefaultPluginPath() {
  constexpr const char* kName = "libquorvel.so";
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return kName;
  // readlink writes no terminating null, so the returned length bounds the string.
  const std::string path(exe, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return kName;
  return path.substr(0, slash + 1) + kName;
}

}  // namespace quorvel::cli
