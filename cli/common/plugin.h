// Where the commands find the plug-in, and loading it; the files a run reads
// besides its video.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/media/ffmpeg_tools.h"
#include "cli/stream/same_file.h"
#include "host/plugin_host.h"

namespace quorvel::cli {

// The plug-in built with the tools (libquorvel.so; quorvel64.dll on 64-bit
// Windows) in the folder of the running program; just its name if that folder
// cannot be found.
std::string DefaultPluginPath();

// The plug-in a run loads for --plugin `path` (empty: DefaultPluginPath()),
// as one of the files it reads: no output may be it.
NamedFile PluginFile(const std::string& path);

// The files the tools are made of, which no output may be, whether or not a
// run reads them (compare --write-clip loads no plug-in): the program
// itself, the plug-in for --plugin `path`, and ffmpeg and ffprobe where a
// folder names them (`tools`; those found on PATH are the system's).
std::vector<NamedFile> RunFiles(const std::string& path, const FfmpegTools& tools);

// The plug-in at `path` (empty: DefaultPluginPath()); null with
// "cannot load the plug-in: ..." in *error.
std::unique_ptr<host::PluginHost> LoadPlugin(const std::string& path, std::string* error);

}  // namespace quorvel::cli
