/*
 * Resolves the --plugin value to the file a run loads, and lists the tool files no output may be.
 * LoadPlugin and RunFiles both go through PluginFile, so the file checked is the file loaded.
 */
#include "cli/common/plugin.h"

#include "cli/common/system.h"
#include "cli/language/translate.h"

namespace quorvel::cli {

// QUORVEL_PLUGIN_FILE: the plug-in's file name, from the build.
std::string DefaultPluginPath() { return ProgramFolder() + QUORVEL_PLUGIN_FILE; }

NamedFile PluginFile(const std::string& path) {
  return {Tr("the plug-in"), path.empty() ? DefaultPluginPath() : path};
}

std::vector<NamedFile> RunFiles(const std::string& path, const FfmpegTools& tools) {
  std::vector<NamedFile> files;
  const std::string program = ProgramFile();
  if (!program.empty()) files.push_back({Tr("the program"), program});
  files.push_back(PluginFile(path));
  for (const char* name : {"ffmpeg", "ffprobe"}) {
    const std::string tool = tools.Program(name);
    // A tool whose path equals its bare name is left out; /opt/bin/ffmpeg differs from "ffmpeg"
    // and is listed.
    if (tool != name) files.push_back({name, tool});
  }
  return files;
}

std::unique_ptr<host::PluginHost> LoadPlugin(const std::string& path, std::string* error) {
  std::string why;
  std::unique_ptr<host::PluginHost> plugin = host::PluginHost::Open(PluginFile(path).path, &why);
  // *error is written only on failure.
  if (!plugin) *error = Tr("cannot load the plug-in: %1$s", why);
  return plugin;
}

}  // namespace quorvel::cli
