// Where the commands find the plug-in, and loading it.
#pragma once

#include <memory>
#include <string>

#include "host/plugin_host.h"

namespace quorvel::cli {

// libquorvel.so in the folder of the running executable (from /proc/self/exe);
// just "libquorvel.so" if that folder cannot be found.
std::string DefaultPluginPath();

// The plug-in at `path` (empty: DefaultPluginPath()); null with
// "cannot load the plug-in: ..." in *error.
std::unique_ptr<host::PluginHost> LoadPlugin(const std::string& path, std::string* error);

}  // namespace quorvel::cli
