// The one run of `quorvel compare`, once every check is passed and every
// output is open: the source's complete frames (and the original's beside
// them) through a scorer, then the report and the picture.
#pragma once

#include <cstdio>

#include "cli/compare/compare_command.h"
#include "cli/compare/frame_source.h"
#include "cli/compare/scorers.h"
#include "cli/stream/output_file.h"

namespace quorvel::cli {

// What the run reads and writes, opened before it.
struct CompareIo {
  FrameSource* source = nullptr;
  FrameSource* original = nullptr;  // --original, or null
  OutputFile* png = nullptr;        // --png, or null
  OutputFile* stream420 = nullptr;  // --write-420, or null
  std::FILE* reportTo = stdout;     // standard error when an output is standard output
};

// Why a run stops when the original has no frame `n` (from 0) for the stream's.
std::string OriginalEndsEarly(const FrameSource& original, int64_t n);

// Returns the exit status.
int RunScorer(const CompareOptions& options, Scorer* scorer, CompareIo io);

}  // namespace quorvel::cli
