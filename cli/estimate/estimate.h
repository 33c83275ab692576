// `quorvel compare` on a 4:2:0 stream, the material users have: the scan read
// from the pictures, every setting scored with the luma standing in for the
// chroma on frames sampled across the clip, and the same table, JSON and
// picture as with the original. With --blind, a 4:4:4 source (or the
// built-in clip) is made 4:2:0 first and scored the same way, each row's
// true gain beside the estimate; so is a 4:2:0 stream given its original.
#pragma once

#include <string>

#include "cli/compare/compare_command.h"
#include "cli/compare/frame_source.h"
#include "host/plugin_host.h"

namespace quorvel::cli {

// `frames` has its header read; `name` starts messages about it. For a 4:4:4
// source `madeInterlaced` says how its 4:2:0 is made. `original` (or null), a
// 4:4:4 stream with its header read, is what a 4:2:0 source was made from:
// each row's true gain is measured against it. Returns the exit status.
int RunBlindCompare(const CompareOptions& options, FrameSource* frames, const std::string& name,
                    const host::PluginHost& plugin, bool madeInterlaced, FrameSource* original);

}  // namespace quorvel::cli
