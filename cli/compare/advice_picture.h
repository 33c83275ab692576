// The picture `quorvel compare --png` draws from its result, exact or
// estimated alike: one frame's chroma under plain repetition beside the best
// setting (and the 4:4:4 source where known), on the crop where they differ.
#pragma once

#include <cstdint>
#include <string>

#include "cli/compare/scorers.h"
#include "cli/estimate/advice.h"
#include "cli/graphics/png_writer.h"
#include "cli/stream/output_file.h"

namespace quorvel::cli {

// `frame`: the frame number shown; `picture` from the scorer, its frame420 set.
RgbImage AdvicePicture(const Advice& advice, const PictureFrame& picture, int64_t frame);

// Writes and commits the picture to `png`, opened before the run; false with
// a message naming it and what was left on disk.
bool WriteAdvicePicture(const RgbImage& image, OutputFile* png, std::string* error);

}  // namespace quorvel::cli
