// The picture `quorvel compare --png` writes: for one frame, a magnified crop
// of the source beside plain repetition and the best setting, in colour and as
// chroma alone on flat grey, with labels and a thumbnail showing where the
// crop lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/graphics/png_writer.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

struct CropRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

// The w x h window (clipped to the frame; x even, y a multiple of 4 so that
// chroma pairs and field groups stay whole where the frame allows) where
// `better` gains most over `worse` in squared chroma error against `source`;
// where it gains nowhere, the window where `worse` errs most.
CropRect ChooseCrop(const Planes& source, const Planes& worse, const Planes& better, int32_t w,
                    int32_t h);

struct PicturePanel {
  const Planes* planes = nullptr;   // 4:4:4, the size of the frame
  std::vector<std::string> labels;  // first line is the title
};

// Panels side by side, each the crop magnified; `heading` lines go on top.
RgbImage ComparisonPicture(const std::vector<std::string>& heading,
                           const std::vector<PicturePanel>& panels, const CropRect& crop);

// Crop size and magnification used for a frame of this size.
CropRect DefaultCropSize(int32_t width, int32_t height);
int Magnification(const CropRect& crop);

}  // namespace quorvel::cli
