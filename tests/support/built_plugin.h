// The plug-in this build made, loaded once per program through its export by
// the host stand-in: the one loader of the tests and the benchmark.
// $QUORVEL_PLUGIN names another build to load instead.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/plugin_host.h"

#ifndef QUORVEL_PLUGIN_PATH
#error "QUORVEL_PLUGIN_PATH names the built plug-in"
#endif

namespace quorvel::test {

// A program that cannot load the plug-in has nothing to run: it stops with
// the loader's message and exit status 1.
inline const host::PluginHost& BuiltPlugin() {
  static const std::unique_ptr<host::PluginHost> plugin = [] {
    std::string error;
    auto p = host::PluginHost::Open(host::PluginPathFromEnvironment(QUORVEL_PLUGIN_PATH), &error);
    if (!p) {
      std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
      std::exit(1);
    }
    return p;
  }();
  return *plugin;
}

}  // namespace quorvel::test
