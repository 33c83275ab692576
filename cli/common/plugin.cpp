#include "cli/common/plugin.h"

#include <unistd.h>

#include <climits>

namespace quorvel::cli {

std::string DefaultPluginPath() {
  constexpr const char* kName = "libquorvel.so";
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return kName;
  const std::string path(exe, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return kName;
  return path.substr(0, slash + 1) + kName;
}

std::unique_ptr<host::PluginHost> LoadPlugin(const std::string& path, std::string* error) {
  std::string why;
  std::unique_ptr<host::PluginHost> plugin =
      host::PluginHost::Open(path.empty() ? DefaultPluginPath() : path, &why);
  if (!plugin) *error = "cannot load the plug-in: " + why;
  return plugin;
}

}  // namespace quorvel::cli
